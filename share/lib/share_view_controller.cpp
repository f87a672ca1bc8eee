/*
 * Drives the card from reading to ready, failed or handed over, and ends the request with an exit
 * code. viewDidAppear starts a search on a background thread, whose result is queued back to
 * finishProcessing; onConfirmTap then writes the kept payload and schedules the end. Every state
 * change goes through setState, and every ending through completeRequest.
 */
#include "share_view_controller.h"

#include <QCoreApplication>
#include <QPointer>

namespace quillet::share {

namespace {
const QString readingHint = QStringLiteral("Reading contact...");
const QString readyHint = QStringLiteral("Tap below, then open Quillet to save & sync.");
const QString handedOverHint = QStringLiteral("Open Quillet now to finish saving & syncing.");
const QString noContactData = QStringLiteral("No contact data found.");
const QString unsupportedFormat = QStringLiteral("Unsupported format. Save as .vcf / .csv and import from Contacts.");
const QString tooLarge = QStringLiteral("Contact data too large.");
const QString handOverFailed = QStringLiteral("Could not hand over the contact.");
} // namespace

// The writer is built from the member services_, since the parameter has been moved from by then;
// this needs services_ to stay declared before writer_.
ShareViewController::ShareViewController(ShareServices services, std::optional<ItemProviders> providers,
                                         QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      providers_(std::move(providers)),
      writer_(services_.handoverPath, services_.now),
      hintText_(readingHint) {}

QString ShareViewController::primaryTitle() const {
    return state_ == State::HandedOver ? QStringLiteral("✓ Ready! Open Quillet") : QStringLiteral("Save to Quillet");
}

QColor ShareViewController::primaryColor() const {
    return state_ == State::HandedOver ? QColor::fromRgbF(0.43f, 0.62f, 0.51f) : QColor::fromRgbF(0.26f, 0.52f, 0.96f);
}

QString ShareViewController::cancelTitle() const {
    return state_ == State::Failed ? QStringLiteral("Close") : QStringLiteral("Cancel");
}

void ShareViewController::viewDidAppear() {
    if (didStart_) return;
    didStart_ = true;
    processSharedItems();
}

void ShareViewController::processSharedItems() {
    if (!providers_) {
        showFailure(noContactData);
        return;
    }
    // The reading thread owns the providers it reads; the result comes back through the event
    // loop, and only when this controller is still there.
    QPointer<ShareViewController> self(this);
    services_.runInBackground([providers = *providers_, self] {
        SharedItemsFound found = findFirstContactPayload(providers);
        // The context is the application object, not the controller, which may be gone by now; the
        // pointer is therefore tested in the application's thread, just before use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, found = std::move(found)]() mutable {
                if (self) self->finishProcessing(std::move(found));
            },
            Qt::QueuedConnection);
    });
}

void ShareViewController::finishProcessing(SharedItemsFound found) {
    // After a Cancel during reading the state is still Reading but completed_ is set, so a late
    // result is dropped.
    if (state_ != State::Reading || completed_) return;
    if (!found.payload) {
        showFailure(found.tooLarge ? tooLarge : unsupportedFormat);
        return;
    }
    // The payload and preview are filled in before setState, because its signal makes the view
    // read them again.
    extractedData_ = std::move(found.payload->data);
    extractedExt_ = found.payload->ext;
    previewName_ = found.preview.name;
    // Without a phone the file name takes its place, so a CSV with no TEL line shows a name such
    // as "contacts.csv" there.
    previewPhone_ = found.preview.phone.isEmpty() ? found.payload->fileName : found.preview.phone;
    setState(State::Ready, readyHint);
}

void ShareViewController::onConfirmTap() {
    if (state_ == State::HandedOver || state_ == State::Failed || completed_) return;
    // Still reading, so there is nothing to hand over and the request ends with 1.
    if (!extractedData_) {
        completeRequest(1);
        return;
    }
    if (!writer_.write(*extractedData_, extractedExt_)) {
        showFailure(handOverFailed);
        return;
    }
    // Leaving Ready before the delay starts keeps a second tap from writing the file again.
    setState(State::HandedOver, handedOverHint);
    QPointer<ShareViewController> self(this);
    // If the window is dismissed within these 900 ms, the request completes with 0 at once, and
    // this later call changes nothing.
    services_.scheduler->schedule(completionDelayMs, [self] {
        if (self) self->completeRequest(0);
    });
}

void ShareViewController::dismissExtension() {
    // Once handed over, the app has the contact whichever way the window goes.
    completeRequest(state_ == State::HandedOver ? 0 : 1);
}

void ShareViewController::showFailure(const QString& message) { setState(State::Failed, message); }

void ShareViewController::completeRequest(int exitCode) {
    if (completed_) return;
    // Set before the signal, so a slot that calls back into the controller cannot complete the
    // request twice.
    completed_ = true;
    emit requestCompleted(exitCode);
}

void ShareViewController::setState(State state, const QString& hint) {
    // State and hint change together before the one signal that all properties share, so the view
    // never sees a new state with an old hint.
    state_ = state;
    hintText_ = hint;
    emit changed();
}

} // namespace quillet::share
