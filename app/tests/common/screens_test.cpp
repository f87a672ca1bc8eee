// Renders every window in its main states to PNG files for a person to look at; any QML warning fails.
#include "entry/app_entry.h"
#include "entry/database_error_window.h"
#include "support/qml_harness.h"
#include "support/store_fixture.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quillet::app;
using namespace quillet::app::testing;

TEST(Screens, MainWindow) {
    StoreFixture f;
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

TEST(Screens, DamagedDatabaseWindow) {
    QmlHarness harness;
    QQuickWindow* window = harness.load(
        databaseErrorQmlUrl(),
        DatabaseErrorWindow::properties("/home/ana/.local/share/Quillet/quillet.db",
                                        "SQLite execute gagal: database disk image is malformed", true));
    ASSERT_TRUE(window);
    EXPECT_TRUE(harness.find("databaseAdvice")->property("visible").toBool());
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("database_damaged_window")));
}

TEST(Screens, FullDiskDatabaseWindow) {
    QmlHarness harness;
    const QString path = "/home/ana/.local/share/Quillet/quillet.db";
    QQuickWindow* window = harness.load(
        databaseErrorQmlUrl(),
        DatabaseErrorWindow::properties(
            path, DatabaseErrorWindow::diskFullMessage(path, "SQLite execute gagal: disk I/O error"), false));
    ASSERT_TRUE(window);
    EXPECT_FALSE(harness.find("databaseAdvice")->property("visible").toBool());
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("database_full_disk_window")));
}
