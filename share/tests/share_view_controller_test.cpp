/*
 * Drives a ShareViewController without a window and compares what it would show, field by field,
 * with exact texts and colours. A test builds the controller with make(), and appear() starts the
 * reading and spins the event loop so that the result reaches the card. The test then taps confirm
 * or dismisses, and checks the card, the hand-over file and the exit codes gathered from
 * requestCompleted. Code 0 means the contact was handed over, 1 that the request ended without
 * that. Time moves through the fake scheduler, so the wait after a hand-over is tested to the
 * millisecond.
 */
#include "share_test_support.h"
#include "share_view_controller.h"

#include "support/print_qstring.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

namespace quillet::share::testing {
namespace {

using State = ShareViewController::State;

// Everything the card shows, for comparing whole states.
struct Card {
    // cardOf(), reading and failed() fill these members by position, so the order here must match
    // theirs. Two swapped bools would still compile.
    State state;
    bool spinner;
    bool preview;
    QString name;
    QString phone;
    QString hint;
    bool primary;
    // Separate from primary, because after a hand-over the button stays visible but no longer
    // takes taps.
    bool primaryEnabled;
    QString primaryTitle;
    QColor primaryColor;
    bool cancel;
    QString cancelTitle;

    // The defaulted comparison covers each member, so a member added later is compared without
    // further work.
    bool operator==(const Card&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Card's namespace; without
// it a mismatch would not print readable fields. The two primary flags print side by side: "10" is
// visible but disabled. The colour prints with 8 bits per channel, while QColor compares 16, so
// two unequal colours can print alike.
void PrintTo(const Card& c, std::ostream* os) {
    *os << "{state " << int(c.state) << ", spinner " << c.spinner << ", preview " << c.preview << " '"
        << c.name.toStdString() << "' '" << c.phone.toStdString() << "', hint '" << c.hint.toStdString()
        << "', primary " << c.primary << c.primaryEnabled << " '" << c.primaryTitle.toStdString() << "' "
        << c.primaryColor.name().toStdString() << ", cancel " << c.cancel << " '" << c.cancelTitle.toStdString() << "'}";
}

Card cardOf(const ShareViewController& c) {
    return {c.state(),          c.spinnerVisible(), c.previewVisible(), c.previewName(),
            c.previewPhone(),   c.hintText(),       c.primaryVisible(), c.primaryEnabled(),
            c.primaryTitle(),   c.primaryColor(),   c.cancelVisible(),  c.cancelTitle()};
}

// Built from fractions because QColor keeps 16 bits per channel: 0.26 is stored as about 17039,
// while the 8-bit value 66 would become 16962 and compare unequal.
const QColor blue = QColor::fromRgbF(0.26f, 0.52f, 0.96f);
const QColor green = QColor::fromRgbF(0.43f, 0.62f, 0.51f);
const QString unsupported = "Unsupported format. Save as .vcf / .csv and import from Contacts.";

// Copies blue during static initialisation, so it must stay below it. The hidden primary button
// already has its title and colour in this state.
const Card reading{State::Reading, true, false, "", "", "Reading contact...", false, false, "Save to Quillet", blue, true,
                   "Cancel"};

// The preview texts are blank here, which fits a reading that failed. A failure after a good
// reading keeps them, so that test fills them in itself.
Card failed(const QString& message) {
    return {State::Failed, false, false, "", "", message, false, false, "Save to Quillet", blue, true, "Close"};
}

class ShareViewControllerTest : public ::testing::Test {
protected:
    // No value and an empty list are different inputs for providers and lead to different
    // messages. The handover path is read when this runs, so a test that changes it must do so
    // first.
    std::unique_ptr<ShareViewController> make(std::optional<ItemProviders> providers,
                                              ShareServices::BackgroundRunner runner = inlineRunner()) {
        auto controller = std::make_unique<ShareViewController>(
            ShareServices{.scheduler = scheduler,
                          .runInBackground = std::move(runner),
                          .now = [] { return fixedNow; },
                          .handoverPath = handoverPath},
            std::move(providers));
        // The lambda uses the fixture, which outlives the controller because each test holds the
        // controller in a local variable.
        QObject::connect(controller.get(), &ShareViewController::requestCompleted,
                         [this](int code) { exitCodes << code; });
        return controller;
    }
    // Shows the card and lets the reading's result arrive.
    static void appear(ShareViewController& controller) {
        controller.viewDidAppear();
        QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    // Needs home to be declared above it, since members are initialised in order. The quillet
    // folder does not exist yet; a successful hand-over has to create it.
    QString handoverPath = home.filePath("quillet/handover.json");
    std::shared_ptr<FakeShareScheduler> scheduler = std::make_shared<FakeShareScheduler>();
    // A list rather than a single value, so that a request completed twice shows up as two
    // entries.
    QList<int> exitCodes;
};

TEST_F(ShareViewControllerTest, ReadingReadyAndHandedOver) {
    // The PHOTO line is there to be missed: the hand-over file checked below must hold the card
    // without it.
    auto controller = make(ItemProviders{vCardProvider("BEGIN:VCARD\nFN:Ana\nTEL:0812\nPHOTO:aaa\nEND:VCARD\n", "Ana")});
    EXPECT_EQ(cardOf(*controller), reading);

    appear(*controller);
    EXPECT_EQ(cardOf(*controller), (Card{State::Ready, false, true, "Ana", "0812",
                                         "Tap below, then open Quillet to save & sync.", true, true, "Save to Quillet",
                                         blue, true, "Cancel"}));

    controller->onConfirmTap();
    // Cancel is hidden but keeps its title, and the preview stays on screen.
    EXPECT_EQ(cardOf(*controller), (Card{State::HandedOver, false, true, "Ana", "0812",
                                         "Open Quillet now to finish saving & syncing.", true, false,
                                         "✓ Ready! Open Quillet", green, false, "Cancel"}));
    QFile file(handoverPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(root.value("writtenAt").toString(), "2025-01-01T17:30:00.000Z");
    // The vCard is stored as base64 under its type name. If the file held no valid JSON, the
    // lookups would give empty values and fail here rather than crash.
    EXPECT_EQ(QByteArray::fromBase64(root.value("items").toObject().value("application/x-quillet-vcard").toString().toLatin1()),
              "BEGIN:VCARD\nFN:Ana\nTEL:0812\nEND:VCARD\n");

    // The button acts once: a second tap writes nothing and schedules nothing more.
    file.remove();
    // With the file gone, a second write would bring it back. The one pending task is the
    // completion scheduled by the first tap.
    controller->onConfirmTap();
    EXPECT_FALSE(QFile::exists(handoverPath));
    EXPECT_EQ(scheduler->pendingCount(), 1u);

    // The fake clock runs tasks due at or before its target, so one millisecond short must leave
    // the request open and the next one must end it.
    scheduler->advance(ShareViewController::completionDelayMs - 1);
    EXPECT_TRUE(exitCodes.isEmpty());
    scheduler->advance(1);
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(ShareViewControllerTest, PreviewFallsBackToTheFileName) {
    const auto csvProvider = [] {
        auto provider = std::make_shared<FakeItemProvider>();
        provider->representations[SharedType::commaSeparatedText] = QByteArray("Name,Phone\nAna,0812\n");
        return provider;
    };
    // A missing name or phone is replaced by the file name: "Ana" gives "Ana.vcf", and no
    // suggested name gives "WhatsApp Contact.vcf". The CSV's rows do not reach the preview, so
    // both lines show "Contact.csv".
    const struct {
        const char* name;
        std::shared_ptr<ItemProvider> provider;
        QString previewName;
        QString previewPhone;
    } cases[] = {
        {"no TEL", vCardProvider("FN:Ana\n", "Ana"), "Ana", "Ana.vcf"},
        {"no FN", vCardProvider("TEL:0812\n"), "WhatsApp Contact.vcf", "0812"},
        {"a CSV", csvProvider(), "Contact.csv", "Contact.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = make(ItemProviders{c.provider});
        appear(*controller);
        EXPECT_EQ(controller->previewName(), c.previewName);
        EXPECT_EQ(controller->previewPhone(), c.previewPhone);
    }
}

TEST_F(ShareViewControllerTest, FailuresLeaveOnlyClose) {
    auto empty = std::make_shared<FakeItemProvider>();
    // The map entries make the provider claim a vCard, while both ways of loading it return zero
    // bytes.
    empty->representations[SharedType::vCard] = QByteArray();
    empty->items[SharedType::vCard] = QByteArray();
    auto tooLarge = std::make_shared<FakeItemProvider>();
    tooLarge->representations[SharedType::vCard] = TooLarge{};

    const struct {
        const char* name;
        std::optional<ItemProviders> providers;
        QString message;
    } cases[] = {
        {"nothing to read", std::nullopt, "No contact data found."},
        {"no shared item", ItemProviders{}, unsupported},
        {"empty bytes", ItemProviders{empty}, unsupported},
        {"too large", ItemProviders{tooLarge}, "Contact data too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so codes from the previous case must go.
        exitCodes.clear();
        auto controller = make(c.providers);
        appear(*controller);
        EXPECT_EQ(cardOf(*controller), failed(c.message));
        // A confirm tap on a failed card must change nothing and write nothing.
        controller->onConfirmTap();
        EXPECT_EQ(cardOf(*controller), failed(c.message));
        EXPECT_FALSE(QFile::exists(handoverPath));
        controller->dismissExtension();
        EXPECT_EQ(exitCodes, QList<int>{1});
    }
}

TEST_F(ShareViewControllerTest, AFailedHandOverIsAFailure) {
    // Here the folder above quillet is missing too, which makes the hand-over fail.
    handoverPath = home.filePath("no-runtime-folder/quillet/handover.json");
    auto controller = make(ItemProviders{vCardProvider("FN:Ana\n")});
    appear(*controller);
    controller->onConfirmTap();
    Card expected = failed("Could not hand over the contact.");
    // The preview is hidden again, but the texts from the successful reading remain in the
    // controller.
    expected.name = "Ana";
    expected.phone = "WhatsApp Contact.vcf";
    EXPECT_EQ(cardOf(*controller), expected);
    // No completion is scheduled, so the card stays until the user closes it.
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    controller->dismissExtension();
    EXPECT_EQ(exitCodes, QList<int>{1});
}

TEST_F(ShareViewControllerTest, CancelAndClose) {
    const struct {
        const char* name;
        bool confirmFirst;
        int exitCode;
    } cases[] = {
        {"cancel while ready", false, 1},
        // The window closed during the short wait after a hand-over: the app has the contact.
        {"closed after the hand-over", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exitCodes.clear();
        auto controller = make(ItemProviders{vCardProvider("FN:Ana\n")});
        appear(*controller);
        if (c.confirmFirst) controller->onConfirmTap();
        controller->dismissExtension();
        // Neither a second dismissal nor the completion still scheduled from a hand-over may
        // report another code.
        controller->dismissExtension();
        scheduler->advance(ShareViewController::completionDelayMs);
        EXPECT_EQ(exitCodes, QList<int>{c.exitCode});
    }
}

TEST_F(ShareViewControllerTest, ProcessingStartsAtTheFirstAppearanceOnly) {
    auto provider = vCardProvider("FN:Ana\n");
    auto controller = make(ItemProviders{provider});
    appear(*controller);
    // Compared with itself later, so the test does not fix how many loads one reading takes.
    const int loads = provider->loads;
    appear(*controller);
    EXPECT_EQ(provider->loads, loads);
    EXPECT_EQ(controller->state(), State::Ready);
}

// An input that never ends keeps the card reading, and Cancel still ends the request.
TEST_F(ShareViewControllerTest, CancelWhileAnInputBlocks) {
    auto provider = std::make_shared<BlockingItemProvider>();
    // Shared with the detached thread, which may still be inside release() when the test returns.
    auto workDone = std::make_shared<QSemaphore>();
    auto controller = make(ItemProviders{provider}, [workDone](std::function<void()> work) {
        std::thread([work = std::move(work), workDone] {
            work();
            workDone->release();
        }).detach();
    });
    controller->viewDidAppear();
    // Waits until the worker is inside the load, so the card is checked while the input really
    // blocks.
    provider->started.acquire();
    QCoreApplication::processEvents();
    EXPECT_EQ(cardOf(*controller), reading);

    controller->dismissExtension();
    EXPECT_EQ(exitCodes, QList<int>{1});

    // The result that arrives after the request ended changes nothing.
    provider->release.release();
    // Once the work has returned, its result can be waiting in the event loop, and the next call
    // delivers it.
    workDone->acquire();
    QCoreApplication::processEvents();
    EXPECT_EQ(cardOf(*controller), reading);
    EXPECT_EQ(exitCodes, QList<int>{1});
}

} // namespace
} // namespace quillet::share::testing
