// Renders every window in its main states to PNG files for a person to look at; any QML warning fails.
#include "entry/app_entry.h"
#include "entry/database_error_window.h"
#include "entry/database_recovery_model.h"
#include "support/qml_harness.h"
#include "support/store_fixture.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <future>
#include <gtest/gtest.h>

using namespace quillet::app;
using namespace quillet::app::testing;

// Loads each window through QmlHarness, checks a few named items and saves a picture, of which
// only the file's existence is asserted. The main window follows a StoreFixture store, while the
// database windows take their content from the properties passed at load. The damaged-file test
// puts a real DatabaseRecoveryModel behind its window and holds the recovery's work back with a
// promise, so that the states come in a fixed order: waiting for the user, running, finished.
TEST(Screens, MainWindow) {
    StoreFixture f;
    // Declared after the fixture, so it is destroyed first and the window never outlives the store
    // it shows.
    QmlHarness harness(&f.store());
    QQuickWindow* window = harness.load(mainQmlUrl());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), "Quillet");
    EXPECT_EQ(window->size(), QSize(430, 900));
    EXPECT_EQ(window->minimumSize(), QSize(360, 640));
    EXPECT_LT(window->color().lightness(), 16);
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("main_window")));
    // The window follows the store's notifications.
    QObject* subTitle = harness.find("headerSubTitle");
    ASSERT_TRUE(subTitle);
    EXPECT_EQ(subTitle->property("text").toString(), "Today");
    // No event loop runs between this call and the next check, so the new text has to arrive
    // through direct signals and bindings.
    f.store().setSearchQuery("rapat");
    EXPECT_EQ(subTitle->property("text").toString(), "Search");
}

TEST(Screens, DatabaseErrorWindow) {
    QmlHarness harness;
    QQuickWindow* window =
        harness.load(databaseErrorQmlUrl(), {{"filePath", "/home/ana/.local/share/Quillet/quillet.db"},
                                             {"message", "SQLite open gagal: unable to open database file"}});
    ASSERT_TRUE(window);
    ASSERT_TRUE(harness.find("quitButton"));
    EXPECT_EQ(harness.find("quitButton")->property("text").toString(), "Quit");
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("database_error_window")));
}

// The damaged-file window before its recovery, while it runs, after it with what came back, and
// after one that could read nothing.
TEST(Screens, DamagedDatabaseWindow) {
    const QString path = "/home/ana/.local/share/Quillet/quillet.db";
    const QString message = "SQLite execute gagal: database disk image is malformed";
    quillet::DatabaseRecoveryReport read;
    // The figures agree with each other: 585 rows plus 15 from the index make 600, the count given
    // below for items_fts_content.
    read.itemsFromRows = 585;
    read.itemsFromIndex = 15;
    read.tables = {{"categories", 6, 0, false},   {"goals", 3, 0, false},     {"people", 12, 0, false},
                   {"items", 585, 0, true},       {"items_fts_content", 600}, {"item_goals", 40, 0, false},
                   {"item_people", 30, 0, false}, {"subtasks", 5, 0, false},  {"attachments", 2, 0, false},
                   {"sync_outbox", 4, 0, false},  {"sync_state", 1, 0, false}};
    read.deviceKept = true;
    read.syncs = true;
    read.recoveredPath = "/home/ana/.local/share/Quillet/recovered.db";
    const struct {
        const char* screen;
        quillet::DatabaseRecoveryReport report;
        DatabaseRecoveryModel::State state;
    } cases[] = {
        {"database_recovery_report", read, DatabaseRecoveryModel::Recovered},
        {"database_recovery_nothing_read", {}, DatabaseRecoveryModel::NothingRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        // The recovery waits for the test's word, so that the window is seen while it runs.
        std::promise<void> release;
        // A promise can be fulfilled only once, so each case makes its own. The recovery's lambda
        // refers to this future and to the case by reference, so both are declared before the
        // model and outlive it.
        const std::shared_future<void> released = release.get_future().share();
        DatabaseRecoveryModel recovery(
            path,
            [&](const std::string&, const std::string&, std::stop_token) {
                released.wait();
                return c.report;
            },
            [](const std::string&, const std::string&) { return std::string(); });
        // Comes after the model because the window's properties point to it: the window goes
        // first, then the model.
        QmlHarness harness;
        ASSERT_TRUE(
            harness.load(databaseErrorQmlUrl(), DatabaseErrorWindow::properties(path, message, &recovery)));
        EXPECT_TRUE(harness.find("databaseAdvice")->property("visible").toBool());
        EXPECT_TRUE(harness.find("recoverButton")->property("visible").toBool());
        EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("database_damaged_window")));

        QSignalSpy changed(&recovery, &DatabaseRecoveryModel::stateChanged);
        // Has to return while the work still blocks in released.wait(). Work run directly inside
        // this call would hang the test here, because the release comes further down on this same
        // thread.
        recovery.recover();
        EXPECT_EQ(recovery.state(), DatabaseRecoveryModel::Recovering);
        EXPECT_TRUE(harness.find("recoveryBusy")->property("visible").toBool());
        EXPECT_FALSE(harness.find("recoverButton")->property("visible").toBool());
        EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("database_recovery_running")));

        release.set_value();
        // Runs the event loop for up to ten seconds and counts only a signal that arrives during
        // the wait, so one emitted earlier, on the way into Recovering, does not end it.
        ASSERT_TRUE(changed.wait(10000));
        EXPECT_EQ(recovery.state(), c.state);
        EXPECT_FALSE(harness.find("recoveryBusy")->property("visible").toBool());
        EXPECT_EQ(harness.find("recoveryReport")->property("text").toString(), recovery.report());
        // Both outcomes show a report, but only a recovery that brought something back offers its
        // file for use.
        EXPECT_EQ(harness.find("useRecoveredButton")->property("visible").toBool(),
                  c.state == DatabaseRecoveryModel::Recovered);
        // The height a desktop's screen gives the window (the offscreen screen names none): the whole
        // report without scrolling.
        harness.window()->resize(430, 720);
        // Lets the window handle the resize before the picture is taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot(c.screen)));
    }
}

// A full disk is not a damaged file: the message comes from diskFullMessage and no recovery model
// is passed, so the advice shown for a damaged file has to stay hidden.
TEST(Screens, FullDiskDatabaseWindow) {
    QmlHarness harness;
    const QString path = "/home/ana/.local/share/Quillet/quillet.db";
    QQuickWindow* window = harness.load(
        databaseErrorQmlUrl(),
        DatabaseErrorWindow::properties(
            path, DatabaseErrorWindow::diskFullMessage(path, "SQLite execute gagal: disk I/O error"),
            nullptr));
    ASSERT_TRUE(window);
    EXPECT_FALSE(harness.find("databaseAdvice")->property("visible").toBool());
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("database_full_disk_window")));
}
