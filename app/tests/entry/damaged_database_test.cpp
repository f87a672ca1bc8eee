// A database file with damaged pages is treated as one that cannot be opened: the error window
// with its path and what to do, and not one byte more written to it, whether the damage is met
// while the store opens, by a read while the app runs, or by the check of every page.
#include "entry/app_entry.h"
#include "entry/database_error_window.h"
#include "entry/store_opening.h"
#include "support/damaged_pages.h"
#include "support/qml_harness.h"
#include "support/store_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <quillet/database_error.h>

using namespace quillet::app;
using namespace quillet::app::testing;
using quillet::testing::damagePagesOf;
using quillet::testing::fileBytes;

namespace {

// A store's file with a few dozen items, written out whole (the store closed, so the write-ahead
// log is folded in).
void fillDatabase(StoreFixture& f) {
    auto store = f.makeStore();
    for (int i = 0; i < 40; ++i)
        store->repo().createItem("Rapat " + std::to_string(i), "Rapat " + std::to_string(i),
                                 quillet::ItemKind::note, quillet::ItemStatus::todo,
                                 quillet::ItemPriority::normal,
                                 std::string(400, char('a' + i % 26)) + " anggaran");
}

// The file and its write-ahead log, byte for byte.
struct DatabaseFiles {
    std::string db;
    std::string wal;
    static DatabaseFiles of(const QString& databasePath) {
        const std::string path = databasePath.toStdString();
        return {fileBytes(path), fileBytes(path + "-wal")};
    }
    bool operator==(const DatabaseFiles&) const = default;
};

void expectAdviceFor(const QString& advice, const QString& path) {
    EXPECT_TRUE(advice.contains(path)) << advice.toStdString();
    EXPECT_TRUE(advice.contains(".recover")) << advice.toStdString();
    EXPECT_TRUE(advice.contains("copy")) << advice.toStdString();
}

} // namespace

// Damage in the pages the first lists read: no store, one console line, the error window with
// the advice, and the file as it was.
TEST(DamagedDatabase, DamageMetWhileOpeningGivesTheErrorWindowAndLeavesTheFile) {
    StoreFixture f;
    fillDatabase(f);
    const QString path = f.appFolder() + "/quillet.db";
    ASSERT_GT(damagePagesOf(path.toStdString(), "items"), 0);
    const DatabaseFiles before = DatabaseFiles::of(path);

    StoreOpening opening = StoreOpening::open(f.services(), f.appFolder(), [] {});
    EXPECT_FALSE(opening.store);
    EXPECT_TRUE(opening.damaged);
    EXPECT_TRUE(opening.errorMessage.contains("malformed")) << opening.errorMessage.toStdString();
    ASSERT_EQ(f.console->lines.size(), 1);
    EXPECT_EQ(f.console->lines[0], "[Quillet database error] " + opening.errorMessage);
    EXPECT_TRUE(DatabaseFiles::of(path) == before);

    QmlHarness harness;
    harness.load(databaseErrorQmlUrl(), DatabaseErrorWindow::properties(
                                            opening.databasePath, opening.errorMessage, opening.damaged));
    ASSERT_TRUE(harness.window());
    EXPECT_EQ(harness.find("databaseFile")->property("text").toString(), path);
    expectAdviceFor(harness.find("databaseAdvice")->property("text").toString(), path);
    EXPECT_TRUE(harness.find("databaseAdvice")->property("visible").toBool());
}

// Damage in pages the start-up does not read (the search index), found while the app runs: by the
// search that reads them, or by the check of every page. The app's window gives way to the error
// window, nothing is written any more (a capture fails, the quit neither analyzes nor
// checkpoints), and the file and its log keep the bytes they had when the pages were damaged.
TEST(DamagedDatabase, DamageFoundWhileRunningTakesTheWindowAndNothingMoreIsWritten) {
    const struct {
        const char* name;
        std::function<void(AppStore&)> find;
    } cases[] = {
        {"a search reads it",
         [](AppStore& store) { EXPECT_TRUE(store.searchRecent("anggaran", "all").empty()); }},
        {"the check reads it", [](AppStore& store) { store.checkDatabase(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        fillDatabase(f);
        const QString path = f.appFolder() + "/quillet.db";
        auto store = f.makeStore();
        ASSERT_EQ(store->recentItems().size(), 40u);
        ASSERT_GT(damagePagesOf(path.toStdString(), "items_fts_data") +
                      damagePagesOf(path.toStdString(), "items_fts_idx"),
                  0);
        const DatabaseFiles before = DatabaseFiles::of(path);

        DatabaseErrorWindow errorWindow;
        {
            QmlHarness harness(store.get());
            harness.load(mainQmlUrl());
            ASSERT_TRUE(harness.window());
            errorWindow.replaceOnDamage(*store, harness.window());
            QSignalSpy damaged(store.get(), &AppStore::databaseDamaged);

            c.find(*store);
            ASSERT_TRUE(damaged.count() == 1 || damaged.wait(20000));
            EXPECT_TRUE(damaged.at(0).at(0).toString().contains("malformed"));
            EXPECT_EQ(store->databaseDamage(), damaged.at(0).at(0).toString());
            EXPECT_EQ(f.console->lines.last(), "[Quillet database error] " + store->databaseDamage());

            ASSERT_TRUE(errorWindow.window());
            EXPECT_TRUE(QTest::qWaitForWindowExposed(errorWindow.window()));
            EXPECT_FALSE(harness.window()->isVisible());
            QObject* file = errorWindow.window()->findChild<QObject*>("databaseFile");
            QObject* message = errorWindow.window()->findChild<QObject*>("databaseMessage");
            QObject* advice = errorWindow.window()->findChild<QObject*>("databaseAdvice");
            ASSERT_TRUE(file && message && advice);
            EXPECT_EQ(file->property("text").toString(), path);
            EXPECT_EQ(message->property("text").toString(), store->databaseDamage());
            expectAdviceFor(advice->property("text").toString(), path);

            try {
                store->repo().createItem("Capture after", "Capture after", quillet::ItemKind::task,
                                         quillet::ItemStatus::todo, quillet::ItemPriority::normal);
                ADD_FAILURE() << "the capture was written";
            } catch (const quillet::QuilletDatabaseError& error) {
                EXPECT_TRUE(error.fileDamaged());
            }
            EXPECT_EQ(damaged.count(), 1);
        }
        store->saveOpenEditors();
        store.reset();
        EXPECT_TRUE(DatabaseFiles::of(path) == before);
    }
}
