// The settings screen offscreen: clicks and keys on its fields and buttons, the status line, and
// pictures in local and client mode. Any QML warning fails.
#include "settings/settings_view_model.h"
#include "support/fake_sync_backend.h"
#include "support/home_window_fixture.h"
#include "support/screen_window_fixture.h"
#include "support/toast_text.h"
#include "theme/theme.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Pulls the QML module's plugin into this executable. When the module is linked statically,
// nothing else refers to the plugin, so without this line the QML engine could not find
// SettingsView.
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// The objectName has to match the name show() passes to showScreen(), which is how the loaded
// screen is found.
const QByteArray settingsScreen = R"(
    SettingsView {
        objectName: "settings"
        anchors.fill: parent
    }
)";

class SettingsViewTest : public ScreenWindowFixture {
protected:
    SettingsViewTest() : ScreenWindowFixture({.content = settingsScreen, .screenshotPrefix = "settings_"}) {}
    // The backend is a member of this class and does not exist yet while the base constructor
    // runs, so it is handed over here, before the base SetUp builds on the fixture.
    void SetUp() override {
        fixture.syncBackend = backend;
        ScreenWindowFixture::SetUp();
    }

    void show() {
        // A fatal failure inside showScreen() only returns from showScreen(). The wrapper makes
        // show() stop as well, before it reads from a screen that did not load.
        ASSERT_NO_FATAL_FAILURE(showScreen("settings"));
        // value() gives null when the property is missing or holds another type, and the assert
        // below catches both.
        model = screen->property("viewModel").value<SettingsViewModel*>();
        ASSERT_TRUE(model);
        settle();
    }
    // Events, then a frame, so a row that appeared has its place before the next click.
    void settle() override {
        ScreenWindowFixture::settle();
        // grabWindow() renders synchronously, which forces the layout pass. The check allows a
        // settle before there is a window.
        if (window) window->grabWindow();
    }

    // Shared with the fixture, so a test can read the calls the app made and decide when each one
    // finishes.
    std::shared_ptr<FakeSyncBackend> backend = std::make_shared<FakeSyncBackend>();
    SettingsViewModel* model = nullptr;
};

TEST_F(SettingsViewTest, LocalModeAndStorageSummary) {
    show();
    EXPECT_EQ(text("settingsUserName"), "Ilvo");
    EXPECT_FALSE(shown("settingsClientRows"));
    EXPECT_EQ(text("settingsSyncFooter"), "Local mode runs 100% offline on this device.");
    EXPECT_EQ(text("settingsDatabase"), "quillet.db");
    // The expected text goes through the same shortening function, so this checks that the row
    // shows this store's id, not how an id is shortened.
    EXPECT_EQ(text("settingsDeviceId"), SettingsViewModel::shortDeviceId(store().deviceId()));
    EXPECT_EQ(text("settingsOutbox"), QString::number(store().outboxPending()));
    EXPECT_EQ(text("settingsLastSeq"), "0");
    screenshot("local");

    // A blank name saves the default; the field keeps the blank.
    QSignalSpy dismissed(screen, SIGNAL(dismiss()));
    // The spy above looks dismiss() up by name at run time, so no C++ declaration of the signal is
    // needed here.
    typeInto("settingsUserName", "   ");
    click("settingsSave");
    EXPECT_EQ(store().userName(), "Ilvo");
    EXPECT_EQ(text("settingsUserName"), "   ");
    EXPECT_EQ(toastText(store()), "Settings saved");
    EXPECT_EQ(dismissed.count(), 1);
    // Saving in local mode must not start a sync.
    EXPECT_TRUE(backend->runs.empty());
}

TEST_F(SettingsViewTest, ClientModeTestAndSync) {
    show();
    click("settingsModeClient");
    ASSERT_TRUE(shown("settingsClientRows"));
    EXPECT_EQ(text("settingsSyncFooter"), "Client connects directly to your Host PC over NetBird.");

    // Blank host: the danger line, nothing started.
    click("settingsTest");
    EXPECT_EQ(text("settingsStatus"), "Enter Host URL first.");
    EXPECT_EQ(find("settingsStatus")->property("color").value<QColor>(), themePalette().qlDanger);
    EXPECT_TRUE(backend->checks.empty());
    screenshot("client_no_host");

    typeInto("settingsHostURL", "http://100.64.0.7:8787");
    typeInto("settingsApiKey", "sekret");
    QQuickItem* keyField = find("settingsApiKey");
    EXPECT_EQ(keyField->property("echoMode").toInt(), 2); // TextInput.Password
    EXPECT_NE(keyField->property("displayText").toString(), "sekret");

    // The fake holds the check open until finishCheck(), so the running state can be looked at for
    // as long as needed: the text, the busy sign, and Sync disabled while Test runs.
    click("settingsTest");
    EXPECT_EQ(text("settingsStatus"), "Testing...");
    EXPECT_TRUE(shown("settingsBusy"));
    EXPECT_FALSE(find("settingsSync")->isEnabled());
    screenshot("client_testing");
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(backend->checks.size(), 1u);
    EXPECT_EQ(backend->checks[0].key, "sekret");
    backend->finishCheck(FakeSyncBackend::healthy(true));
    // Events are delivered first, so the frame that settle() draws already shows the answer.
    deliverPostedEvents();
    settle();
    EXPECT_EQ(text("settingsStatus"), QString::fromUtf8("\u2713 Connected · seq 0"));
    EXPECT_EQ(find("settingsStatus")->property("color").value<QColor>(), themePalette().qlSuccess);
    EXPECT_FALSE(shown("settingsBusy"));
    screenshot("client_status_ok");

    click("settingsSync");
    ASSERT_EQ(backend->runs.size(), 1u);
    // Save was never clicked, yet the typed host is in the store by the time the run has started.
    EXPECT_EQ(store().hostURL(), "http://100.64.0.7:8787");
    // The line shows statusText behind a cross. The separate error text is not added, or "refused"
    // would appear twice.
    backend->finishRun(SyncResult{.ok = false, .statusText = "Sync failed: refused", .error = "refused"});
    deliverPostedEvents();
    settle();
    EXPECT_EQ(text("settingsStatus"), QString::fromUtf8("\u2715 Sync failed: refused"));
    screenshot("client_status_failed");

    // Back to local: the rows and the line are hidden, their values kept.
    click("settingsModeLocal");
    EXPECT_FALSE(shown("settingsClientRows"));
    click("settingsModeClient");
    EXPECT_EQ(text("settingsHostURL"), "http://100.64.0.7:8787");
    EXPECT_TRUE(shown("settingsStatus"));
}

// Test and Sync pressed from the keyboard are disabled while they run, then have the keyboard back:
// with their ring, as before the press.
TEST_F(SettingsViewTest, TestAndSyncPressedByKeyKeepTheirRing) {
    show();
    click("settingsModeClient");
    typeInto("settingsHostURL", "http://100.64.0.7:8787");
    typeInto("settingsApiKey", "sekret");
    // Presses Tab at most six times and stops as soon as the named item has the focus. An ASSERT
    // inside a lambda only leaves the lambda, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 6 && window->activeFocusItem() != find(name); ++i) QTest::keyClick(window, Qt::Key_Tab);
        settle();
        ASSERT_EQ(window->activeFocusItem(), find(name));
    };
    // A visible ring is not enough: the control must hold the active focus too. A control without
    // a ring item counts as not shown.
    auto ringShown = [&](const QString& name) {
        QQuickItem* ring = findQuickItem(find(name), "focusRing");
        return ring && ring->isVisible() && find(name)->hasActiveFocus();
    };

    ASSERT_NO_FATAL_FAILURE(tabTo("settingsTest"));
    QTest::keyClick(window, Qt::Key_Space);
    settle();
    ASSERT_EQ(backend->checks.size(), 1u);
    // Qt Quick takes the active focus from an item when it is disabled, so the ring expected below
    // means the focus was given back after the check.
    EXPECT_FALSE(find("settingsTest")->isEnabled());
    backend->finishCheck(FakeSyncBackend::healthy(true));
    deliverPostedEvents();
    settle();
    EXPECT_TRUE(ringShown("settingsTest"));
    screenshot("client_test_ring_after_keys");

    // Tabbing goes on from Test, which has its focus back. Sync is then pressed with Return where
    // Test used Space, so both keys are covered.
    ASSERT_NO_FATAL_FAILURE(tabTo("settingsSync"));
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    ASSERT_EQ(backend->runs.size(), 1u);
    EXPECT_FALSE(find("settingsSync")->isEnabled());
    backend->finishRun(SyncResult{.ok = true, .statusText = "Synced", .error = {}});
    deliverPostedEvents();
    settle();
    EXPECT_TRUE(ringShown("settingsSync"));
    screenshot("client_sync_ring_after_keys");
}

TEST_F(SettingsViewTest, EscapeAndCancelLeaveTheStore) {
    show();
    typeInto("settingsUserName", "Rina");
    typeInto("settingsPlaceServer", "");
    QSignalSpy dismissed(screen, SIGNAL(dismiss()));
    // Nothing closes the screen on dismiss() here, so the same screen can take Escape and then
    // Cancel, and the count goes from 1 to 2.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(dismissed.count(), 1);
    click("settingsCancel");
    EXPECT_EQ(dismissed.count(), 2);
    EXPECT_EQ(store().userName(), "Ilvo");
    EXPECT_EQ(store().placeSearchURL(), "https://nominatim.openstreetmap.org");
}

TEST_F(SettingsViewTest, AddressBookSwitchAndFolder) {
    show();
    QSignalSpy contactsChanged(screen, SIGNAL(contactsSettingsChanged()));
    EXPECT_FALSE(find("settingsContactsAccess")->property("checked").toBool());
    click("settingsContactsAccess");
    // The switch reaches the view model at once, while the signal and the stored folder are
    // checked only after Save.
    EXPECT_TRUE(model->contactsAccess());
    typeInto("settingsContactsFolder", "~/cards");
    screenshot("address_book");
    click("settingsSave");
    EXPECT_EQ(contactsChanged.count(), 1);
    // The leading "~" is replaced by the home folder on the way to the store, so "~/cards" is
    // stored as the full path.
    EXPECT_EQ(store().contactsFolder(), QDir::homePath() + "/cards");
    EXPECT_EQ(store().contactsSource().authorizationStatus(), ContactsAuthorization::authorized);
}

// The sheet as the home screen opens it, over a settings folder that cannot be written: Save says
// where and why under the toolbar and keeps the sheet with what was typed; once the folder takes
// the settings, Save closes it with "Settings saved".
class SettingsSheetTest : public HomeWindowFixture {};

TEST_F(SettingsSheetTest, ASaveThatIsNotStoredKeepsTheSheetOpenWithTheMessage) {
    load();
    click("profileButton");
    click("profileMenuSettings");
    ASSERT_TRUE(isOpen("settingsSheet"));
    QQuickItem* message = item("settingsSaveError");
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->isVisible());

    // Blocked only once the sheet is open, so opening it and filling its fields are not affected.
    f.blockSettings(true);
    click("settingsUserName");
    // Select all first, so the typed name replaces the stored one instead of being added to it.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    typeText(window, "Rina");
    settle();
    click("settingsSave");
    ASSERT_TRUE(isOpen("settingsSheet"));
    EXPECT_TRUE(message->isVisible());
    // The message names the settings file and then the reason, here that "blocked" under the home
    // folder is not a folder.
    EXPECT_EQ(message->property("text").toString(),
              QStringLiteral("Could not write %1 (%2/blocked is not a folder)")
                  .arg(f.blockedSettingsFile(), f.homePath()));
    EXPECT_EQ(item("settingsUserName")->property("text").toString(), "Rina");
    EXPECT_NE(toastText(f.store()), "Settings saved");
    settle();
    EXPECT_FALSE(harness->saveScreenshot("settings_save_failed").isEmpty());

    // Nothing is typed again: the second Save has to store what the field kept from the failed
    // one.
    f.blockSettings(false);
    click("settingsSave");
    EXPECT_FALSE(isOpen("settingsSheet"));
    EXPECT_EQ(toastText(f.store()), "Settings saved");
    // Read from the settings themselves, since the store could hold the name in memory without
    // having written it.
    EXPECT_EQ(f.settings()->value("quillet.userName").toString(), "Rina");
}

} // namespace
