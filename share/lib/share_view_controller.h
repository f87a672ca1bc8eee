#pragma once

#include "handover_writer.h"
#include "share_services.h"
#include "shared_items_search.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillet::share {

// The share helper's card: reads the shared items off the UI thread, previews the first contact,
// and on confirmation leaves the payload in the hand-over file. Each state fixes what the card
// shows; completing the request (after a hand-over, on Cancel or Close) is the end of the process.
class ShareViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the share helper's entry point")

    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(bool spinnerVisible READ spinnerVisible NOTIFY changed)
    Q_PROPERTY(bool previewVisible READ previewVisible NOTIFY changed)
    Q_PROPERTY(QString previewName READ previewName NOTIFY changed)
    Q_PROPERTY(QString previewPhone READ previewPhone NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    Q_PROPERTY(bool primaryVisible READ primaryVisible NOTIFY changed)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY changed)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY changed)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY changed)
    Q_PROPERTY(bool cancelVisible READ cancelVisible NOTIFY changed)
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY changed)

public:
    enum class State { Reading, Ready, Failed, HandedOver };
    Q_ENUM(State)

    static constexpr int completionDelayMs = 900;

    // Without `providers` the helper was started with nothing to read.
    ShareViewController(ShareServices services, std::optional<ItemProviders> providers, QObject* parent = nullptr);

    State state() const { return state_; }
    bool spinnerVisible() const { return state_ == State::Reading; }
    bool previewVisible() const { return state_ == State::Ready || state_ == State::HandedOver; }
    QString previewName() const { return previewName_; }
    QString previewPhone() const { return previewPhone_; }
    QString hintText() const { return hintText_; }
    bool primaryVisible() const { return previewVisible(); }
    bool primaryEnabled() const { return state_ == State::Ready; }
    QString primaryTitle() const;
    QColor primaryColor() const;
    bool cancelVisible() const { return state_ != State::HandedOver; }
    QString cancelTitle() const;
    // The kind of the accepted payload ("vcf" or "csv").
    QString extractedExt() const { return extractedExt_; }
    bool isCompleted() const { return completed_; }

    // The window was shown; processing starts the first time only.
    Q_INVOKABLE void viewDidAppear();
    // Reads the shared items off the UI thread and ends in the ready or the failed state.
    void processSharedItems();
    // Hands the payload over, then completes the request after a short delay.
    Q_INVOKABLE void onConfirmTap();
    // Cancel, Close, or the window closed: completes the request now.
    Q_INVOKABLE void dismissExtension();
    void showFailure(const QString& message);

signals:
    void changed();
    // The request is complete; the process ends with `exitCode` (0 after a hand-over, else 1).
    void requestCompleted(int exitCode);

private:
    void finishProcessing(SharedItemsFound found);
    void completeRequest(int exitCode);
    void setState(State state, const QString& hint);

    ShareServices services_;
    std::optional<ItemProviders> providers_;
    HandoverWriter writer_;
    State state_ = State::Reading;
    QString previewName_;
    QString previewPhone_;
    QString hintText_;
    std::optional<QByteArray> extractedData_;
    QString extractedExt_ = QStringLiteral("vcf");
    bool didStart_ = false;
    bool completed_ = false;
};

} // namespace quillet::share
