/*
 * Loads the share window's QML on a real ShareViewController and works it with simulated mouse and
 * keyboard input. open() builds both, and showing the window is what starts the reading. The
 * background runner merely stores that work, so the card stays in its reading state until
 * finishReading() runs it and spins the event loop. Tests then look items up by name and check
 * texts, visibility, focus, geometry and the exit codes the controller reports. Screenshots are
 * saved along the way.
 */
#include "share_test_support.h"
#include "share_view_controller.h"

#include "support/qml_harness.h"
#include "support/quick_test_items.h"

#include <QCursor>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Pulls the statically linked QML module into the test binary. It refers to a global symbol, so it
// stands outside the namespaces.
Q_IMPORT_QML_PLUGIN(QuilletSharePlugin)

namespace quillet::share::testing {
namespace {

using app::testing::clickQuickItem;
using app::testing::findQuickItem;
using app::testing::QmlHarness;
using State = ShareViewController::State;

const QUrl windowUrl("qrc:/QuilletShare/qml/ShareWindow.qml");

// The share window on a controller whose reading runs when the test says so.
class ShareWindowTest : public ::testing::Test {
protected:
    QQuickWindow* open(ItemProviders providers) {
        // Tests that loop call open() again, and the old window must go before the controller it
        // shows is replaced. Clearing the codes afterwards also drops any that the old window's
        // end might report.
        harness.reset();
        exitCodes.clear();
        controller = std::make_unique<ShareViewController>(
            ShareServices{.scheduler = scheduler,
                          .runInBackground = [this](std::function<void()> work) { pendingRead = std::move(work); },
                          .now = [] { return fixedNow; },
                          .handoverPath = home.filePath("quillet/handover.json")},
            std::move(providers));
        QObject::connect(controller.get(), &ShareViewController::requestCompleted,
                         [this](int code) { exitCodes << code; });
        harness = std::make_unique<QmlHarness>();
        // The window gets a plain pointer; the fixture keeps ownership of the controller.
        return harness->load(windowUrl, {{"controller", QVariant::fromValue(controller.get())}});
    }
    void finishReading() {
        // Fails if showing the window did not start a reading. ASSERT leaves this helper, not the
        // calling test.
        ASSERT_TRUE(pendingRead);
        // Empties the slot before running the work, so a later reading can be noticed by the slot
        // being filled again.
        std::exchange(pendingRead, {})();
        QCoreApplication::processEvents();
        // The pointer of an earlier click would hover a button that just appeared.
        QQuickWindow* window = harness->window();
        QCursor::setPos(window->mapToGlobal(QPoint(1, 1)));
        // setPos() moves the system pointer, while this sends the window its own move event.
        QTest::mouseMove(window, QPoint(1, 1));
    }
    QQuickItem* item(const char* name) {
        QQuickItem* found = findQuickItem(harness->window(), QString::fromLatin1(name));
        // Puts the item's name into the failure message.
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString text(const char* name) { return item(name)->property("text").toString(); }
    // isVisible() is the effective state: it is false as well when a parent item is hidden.
    bool shown(const char* name) { return item(name)->isVisible(); }

    QTemporaryDir home;
    std::shared_ptr<FakeShareScheduler> scheduler = std::make_shared<FakeShareScheduler>();
    std::function<void()> pendingRead;
    std::unique_ptr<ShareViewController> controller;
    QList<int> exitCodes;
    // Declared last, so the window goes before the controller it shows.
    std::unique_ptr<QmlHarness> harness;
};

// The phone line has a group prefix and a TYPE parameter; the preview must show just the number
// after the colon.
const QByteArray anaCard = "BEGIN:VCARD\nFN:Ana Wijaya\nitem1.TEL;TYPE=CELL:+62 812-3456-7890\nEND:VCARD\n";

// Follows one request through its states in a single window: reading, ready, hovered, handed over,
// completed.
TEST_F(ShareWindowTest, ReadConfirmAndLeave) {
    QQuickWindow* window = open({vCardProvider(anaCard, "Ana")});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(384, 420));
    EXPECT_EQ(controller->state(), State::Reading);
    EXPECT_TRUE(shown("spinner"));
    EXPECT_EQ(text("hintLabel"), "Reading contact...");
    EXPECT_EQ(text("cancelButton"), "Cancel");
    EXPECT_FALSE(shown("previewCard"));
    EXPECT_FALSE(shown("primaryButton"));
    harness->saveScreenshot("share-reading");

    finishReading();
    EXPECT_FALSE(shown("spinner"));
    EXPECT_TRUE(shown("previewCard"));
    EXPECT_EQ(text("nameLabel"), "Ana Wijaya");
    EXPECT_EQ(text("phoneLabel"), "+62 812-3456-7890");
    EXPECT_EQ(text("hintLabel"), "Tap below, then open Quillet to save & sync.");
    EXPECT_EQ(text("primaryButton"), "Save to Quillet");
    harness->saveScreenshot("share-ready");

    QQuickItem* primary = item("primaryButton");
    // Scene coordinates equal window coordinates here, so the button's centre can be passed on as
    // the pointer position.
    QTest::mouseMove(window, primary->mapToScene(QPointF(primary->width() / 2, primary->height() / 2)).toPoint());
    EXPECT_TRUE(primary->property("hovered").toBool());
    EXPECT_TRUE(findQuickItem(primary, "hoverFace")->isVisible());
    harness->saveScreenshot("share-ready-hover");

    clickQuickItem(primary);
    EXPECT_EQ(controller->state(), State::HandedOver);
    EXPECT_EQ(text("primaryButton"), "✓ Ready! Open Quillet");
    EXPECT_FALSE(primary->isEnabled());
    EXPECT_FALSE(shown("cancelButton"));
    EXPECT_EQ(text("hintLabel"), "Open Quillet now to finish saving & syncing.");
    EXPECT_TRUE(QFile::exists(home.filePath("quillet/handover.json")));
    harness->saveScreenshot("share-handed-over");

    // The button is disabled by now, so this click must not schedule a second completion.
    clickQuickItem(primary);
    EXPECT_EQ(scheduler->pendingCount(), 1u);
    scheduler->advance(ShareViewController::completionDelayMs);
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(ShareWindowTest, FailureAndClose) {
    // An empty provider list still starts a reading; it then ends in the failed state.
    QQuickWindow* window = open({});
    ASSERT_TRUE(window);
    finishReading();
    EXPECT_EQ(text("hintLabel"), "Unsupported format. Save as .vcf / .csv and import from Contacts.");
    EXPECT_EQ(text("cancelButton"), "Close");
    EXPECT_FALSE(shown("previewCard"));
    EXPECT_FALSE(shown("primaryButton"));
    EXPECT_FALSE(shown("spinner"));
    harness->saveScreenshot("share-failed");

    clickQuickItem(item("cancelButton"));
    EXPECT_EQ(exitCodes, QList<int>{1});
}

TEST_F(ShareWindowTest, Keyboard) {
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
        State state;
        // Empty after a hand-over, because the test does not advance the clock and the completion
        // stays pending. Cancelling reports 1 at once and leaves the state at Ready.
        QList<int> exitCodes;
    } cases[] = {
        {"Tab to Save, Space", {Qt::Key_Tab, Qt::Key_Space}, State::HandedOver, {}},
        {"Return confirms", {Qt::Key_Return}, State::HandedOver, {}},
        {"Tab twice to Cancel, Return", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, State::Ready, {1}},
        {"Escape cancels", {Qt::Key_Escape}, State::Ready, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickWindow* window = open({vCardProvider(anaCard)});
        ASSERT_TRUE(window);
        finishReading();
        // Return confirms while nothing has been tabbed to, but presses Cancel once Cancel has the
        // focus.
        for (const Qt::Key key : c.keys) QTest::keyClick(window, key);
        EXPECT_EQ(controller->state(), c.state);
        EXPECT_EQ(exitCodes, c.exitCodes);
    }
}

TEST_F(ShareWindowTest, FocusRingFollowsTheKeyboard) {
    QQuickWindow* window = open({vCardProvider(anaCard)});
    ASSERT_TRUE(window);
    finishReading();
    // Both buttons contain an item of this name, so each search starts at its own button.
    QQuickItem* primaryRing = findQuickItem(item("primaryButton"), "focusRing");
    QQuickItem* cancelRing = findQuickItem(item("cancelButton"), "focusRing");
    // No ring shows before the first Tab, and afterwards it moves on with the focus rather than
    // staying on both.
    EXPECT_FALSE(primaryRing->isVisible());
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(primaryRing->isVisible());
    harness->saveScreenshot("share-ready-focus");
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(primaryRing->isVisible());
    EXPECT_TRUE(cancelRing->isVisible());
    harness->saveScreenshot("share-ready-focus-cancel");
}

TEST_F(ShareWindowTest, ClosingTheWindowCancels) {
    QQuickWindow* window = open({vCardProvider(anaCard)});
    ASSERT_TRUE(window);
    finishReading();
    // Closing the window must end the request just as Cancel does.
    window->close();
    EXPECT_EQ(exitCodes, QList<int>{1});
}

TEST_F(ShareWindowTest, ASecondShowDoesNotReadAgain) {
    auto provider = vCardProvider(anaCard);
    QQuickWindow* window = open({provider});
    ASSERT_TRUE(window);
    finishReading();
    window->hide();
    window->show();
    QCoreApplication::processEvents();
    // finishReading() emptied the slot, so a reading started by the second show would fill it
    // again.
    EXPECT_FALSE(pendingRead);
    EXPECT_EQ(controller->state(), State::Ready);
}

// The card keeps 22 pixels each side up to 384 wide and stays 340 wide, centred, beyond.
TEST_F(ShareWindowTest, CardWidthFollowsTheWindow) {
    // At 360 the card gets 360 - 2 * 22 = 316. At 384 the same sum reaches the limit of 340, and
    // at 500 the rest is split: (500 - 340) / 2 = 80.
    const struct {
        int width;
        qreal cardX;
        qreal cardWidth;
    } cases[] = {
        {360, 22, 316},
        {384, 22, 340},
        {500, 80, 340},
    };
    QQuickWindow* window = open({vCardProvider(anaCard)});
    ASSERT_TRUE(window);
    finishReading();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        window->resize(c.width, 420);
        // A resize may take effect later, so wait until the content has the new width before
        // measuring. The height stays 420, which the vertical check relies on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->contentItem()->width() == c.width; }));
        QQuickItem* card = item("card");
        const QPointF topLeft = card->mapToScene(QPointF(0, 0));
        EXPECT_EQ(topLeft.x(), c.cardX);
        EXPECT_EQ(card->width(), c.cardWidth);
        // Centring lands on whole pixels.
        EXPECT_NEAR(topLeft.y(), (420 - card->height()) / 2, 0.5);
    }
    harness->saveScreenshot("share-ready-wide");
}

} // namespace
} // namespace quillet::share::testing
