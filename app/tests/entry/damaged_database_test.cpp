// A database file with damaged pages is treated as one that cannot be opened: the error window
// with its path and its recovery, and not one byte more written to it, whether the damage is met
// while the store opens, by a read while the app runs, or by the check of every page. The recovery
// gives back every item whose text can still be read, in a file that takes the damaged one's place.
#include "entry/app_entry.h"
#include "entry/database_error_window.h"
#include "entry/database_recovery_model.h"
#include "entry/store_opening.h"
#include "support/damaged_pages.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <quillet/database.h>
#include <quillet/database_error.h>
#include <quillet/repository.h>
#include <sstream>

using namespace quillet::app;
using namespace quillet::app::testing;
using quillet::testing::damageOneLeafOf;
using quillet::testing::damagePagesOf;
using quillet::testing::damageEveryPage;
using quillet::testing::damageLeavesOf;
using quillet::testing::damageRootOf;
using quillet::testing::tearFirstPage;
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

// An item's body: its own word, lines of markup and text outside ASCII.
std::string bodyOf(int i) {
    return "catatan" + std::to_string(i) + " " + std::string(300, 'x') +
           "\n- [ ] langkah\n'kutip' \"dua\" é 日本\n";
}

// A store's file with items made through the repository, each with a word of its own in its body,
// some linked to a goal and a person, synced with a Host PC up to a point; the store closed.
struct FilledFile {
    std::vector<std::string> ids;
    std::string deviceId;
};

FilledFile fillWithItems(StoreFixture& f, int count) {
    auto store = f.makeStore();
    FilledFile filled{{}, store->db().deviceId()};
    const std::string goal = store->repo().createGoal("Anggaran", {}, std::nullopt, "").id;
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> goals;
        std::vector<std::string> people;
        if (i % 10 == 0) {
            goals = {goal};
            people = {"Budi"};
        }
        filled.ids.push_back(store->repo()
                                 .createItem("Rapat " + std::to_string(i), "Rapat " + std::to_string(i),
                                             quillet::ItemKind::task, quillet::ItemStatus::todo,
                                             quillet::ItemPriority::normal, bodyOf(i), std::nullopt,
                                             std::nullopt, goals, people)
                                 .id);
    }
    store->repo().updateSyncState(77, "2025-01-01T10:00:00.000Z", "http://host.local:8000");
    return filled;
}

// The SHA-256 of the file at `path`; empty when there is none.
QByteArray hashOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Runs the recovery and waits for its end; the state it ended in.
DatabaseRecoveryModel::State recoverWith(DatabaseRecoveryModel& recovery,
                                         const std::function<void()>& start) {
    QSignalSpy changed(&recovery, &DatabaseRecoveryModel::stateChanged);
    start();
    while (recovery.state() == DatabaseRecoveryModel::Recovering)
        if (!changed.wait(120000)) break;
    return recovery.state();
}

// Every row of `sql`, its cells as texts.
std::vector<std::vector<std::string>> rowsOf(quillet::QuilletDatabase& db, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    for (const quillet::SQLRow& row : db.query(sql)) {
        std::vector<std::string> cells;
        for (const auto& [name, value] : row.values) {
            std::ostringstream text;
            text << value;
            cells.push_back(text.str());
        }
        rows.push_back(cells);
    }
    return rows;
}

// The item tallies and goal counts of the file are those a fresh count of its items and links gives.
void expectTalliesCountedFromTheItems(quillet::QuilletDatabase& db) {
    EXPECT_EQ(
        rowsOf(db, "SELECT kind, status, dated, day, n FROM item_tallies WHERE n != 0 ORDER BY 1, 2, 3, 4"),
        rowsOf(db, "SELECT kind, status, target_date IS NOT NULL, COALESCE(target_date, ''), COUNT(*) "
                   "FROM items WHERE deleted_at IS NULL GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4"));
    EXPECT_EQ(
        rowsOf(db, "SELECT goal_id, open_tasks, waiting_tasks, done_tasks, note_count FROM goal_item_counts "
                   "WHERE open_tasks + waiting_tasks + done_tasks + note_count != 0 ORDER BY 1"),
        rowsOf(db,
               "SELECT ig.goal_id, SUM(i.kind = 'task' AND i.status IN ('todo', 'waiting')), "
               "SUM(i.kind = 'task' AND i.status = 'waiting'), SUM(i.kind = 'task' AND i.status = 'done'), "
               "SUM(i.kind = 'note' AND i.status != 'archived') FROM item_goals ig JOIN items i "
               "ON i.id = ig.item_id AND i.deleted_at IS NULL WHERE ig.deleted_at IS NULL "
               "GROUP BY ig.goal_id ORDER BY 1"));
}

// The one damaged file kept aside in `folder`.
QString damagedFileAside(const QString& folder) {
    const QStringList names = QDir(folder).entryList({QStringLiteral("quillet-damaged-*.db")}, QDir::Files);
    EXPECT_EQ(names.size(), 1) << names.join(", ").toStdString();
    return names.isEmpty() ? QString() : QDir(folder).filePath(names.constFirst());
}

} // namespace

// The recovery, followed as the user does it in the window, on files damaged in each of their
// parts: every item whose text could still be read anywhere comes back (from its row, else from
// the search index's copy of it), the tallies are counted from the items that came back, the pull
// starts again for the same device, search finds old and new items, and Quillet's start opens
// the file, sound. The damaged file and its log keep their bytes, aside.
TEST(DamagedDatabase, TheRecoveryGivesBackEveryReadableItemInAFileQuilletOpens) {
    constexpr int itemCount = 300;
    const struct {
        const char* name;
        std::function<bool(const std::string&)> damage;
        // Some items come back from the search index, not their rows.
        bool fromIndex;
    } cases[] = {
        {"a sound file", [](const std::string&) { return true; }, false},
        {"a damaged index",
         [](const std::string& path) { return damagePagesOf(path, "sqlite_autoindex_items_1") > 0; }, false},
        {"a damaged leaf of the items",
         [](const std::string& path) { return damageOneLeafOf(path, "items"); }, true},
        {"the damaged root of the items", [](const std::string& path) { return damageRootOf(path, "items"); },
         false},
        {"every page of the items damaged",
         [](const std::string& path) { return damagePagesOf(path, "items") > 1; }, true},
        {"page 1 torn", [](const std::string& path) { return tearFirstPage(path); }, false},
        {"a page of the schema overwritten",
         [](const std::string& path) { return damageLeavesOf(path, "sqlite_schema", {1}) >= 0; }, false},
        {"damaged pages of the search index's terms and texts",
         [](const std::string& path) {
             return damagePagesOf(path, "items_fts_idx") > 0 && damageOneLeafOf(path, "items_fts_content");
         },
         false},
        {"damaged pages of the search index's data",
         [](const std::string& path) { return damagePagesOf(path, "items_fts_data") > 0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        const FilledFile filled = fillWithItems(f, itemCount);
        const QString path = f.appFolder() + "/quillet.db";
        ASSERT_TRUE(c.damage(path.toStdString()));
        const QByteArray damaged = hashOf(path);
        const QByteArray damagedLog = hashOf(path + "-wal");

        DatabaseRecoveryModel recovery(path, f.clock);
        ASSERT_EQ(recoverWith(recovery, [&] { recovery.recover(); }), DatabaseRecoveryModel::Recovered)
            << recovery.report().toStdString();
        const QString report = recovery.report();
        EXPECT_TRUE(report.startsWith(QStringLiteral("%1 items came back").arg(itemCount)))
            << report.toStdString();
        EXPECT_EQ(report.contains("from the search index"), c.fromIndex) << report.toStdString();
        EXPECT_TRUE(report.contains("The next sync pulls everything again")) << report.toStdString();
        EXPECT_EQ(hashOf(path), damaged);
        EXPECT_EQ(hashOf(path + "-wal"), damagedLog);

        QSignalSpy restart(&recovery, &DatabaseRecoveryModel::restartRequested);
        recovery.useRecovered();
        EXPECT_EQ(recovery.state(), DatabaseRecoveryModel::Placed);
        EXPECT_EQ(restart.count(), 1);
        const QString aside = damagedFileAside(f.appFolder());
        EXPECT_EQ(hashOf(aside), damaged);
        EXPECT_EQ(hashOf(aside + "-wal"), damagedLog);
        EXPECT_FALSE(QFile::exists(path + "-wal"));

        StoreOpening opening = StoreOpening::open(f.services(), f.appFolder());
        ASSERT_TRUE(opening.store) << opening.errorMessage.toStdString();
        // The same device to the Host PC, which it pulls everything from again.
        EXPECT_EQ(opening.store->db().deviceId(), filled.deviceId);
        quillet::QuilletRepository& repo = opening.store->repo();
        // It pulls everything again: from the start, or, where its waiting changes may be lost,
        // through the first sync's comparison, which keeps the last pull to judge the Host PC's versions.
        EXPECT_TRUE(repo.getSyncState().lastPulledSeq == 0 || repo.awaitsRecheck());
        EXPECT_EQ(repo.getSyncState().serverUrl, "http://host.local:8000");
        for (int i = 0; i < itemCount; ++i) {
            const auto item = repo.getItem(filled.ids[i]);
            ASSERT_TRUE(item) << i;
            EXPECT_EQ(item->title, "Rapat " + std::to_string(i));
            EXPECT_EQ(item->rawText, "Rapat " + std::to_string(i));
            EXPECT_EQ(item->bodyMd, bodyOf(i));
        }
        expectTalliesCountedFromTheItems(opening.store->db());
        EXPECT_EQ(repo.searchItems("Rapat", std::nullopt, 1000).size(), std::size_t(itemCount));
        // Words are matched as prefixes: one of three digits names one item.
        const auto one = repo.searchItems("catatan" + std::to_string(itemCount - 1), std::nullopt, 10);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].id, filled.ids[itemCount - 1]);
        repo.createItem("Sesudah", "Sesudah", quillet::ItemKind::task, quillet::ItemStatus::todo,
                        quillet::ItemPriority::normal);
        EXPECT_EQ(repo.searchItems("Sesudah", std::nullopt, 10).size(), 1u);
        expectTalliesCountedFromTheItems(opening.store->db());
        opening.store.reset();
        EXPECT_EQ(quillet::QuilletDatabase::findDamage(path.toStdString()), std::nullopt);
    }
}

// A file nothing can be read from: the window says so, with the keyboard on what it says, offers
// nothing to use, and the file stays.
TEST(DamagedDatabase, NothingReadSaysSoAndOffersNoFile) {
    StoreFixture f;
    fillDatabase(f);
    const QString path = f.appFolder() + "/quillet.db";
    ASSERT_TRUE(damageEveryPage(path.toStdString()));
    const QByteArray damaged = hashOf(path);
    DatabaseRecoveryModel recovery(path, f.clock);
    QmlHarness harness;
    ASSERT_TRUE(harness.load(databaseErrorQmlUrl(),
                             DatabaseErrorWindow::properties(path, "file is not a database", &recovery)));
    EXPECT_EQ(recoverWith(recovery, [&] { recovery.recover(); }), DatabaseRecoveryModel::NothingRead);
    EXPECT_TRUE(recovery.report().startsWith("Nothing could be read from this file"))
        << recovery.report().toStdString();
    EXPECT_EQ(harness.find("recoveryReport")->property("text").toString(), recovery.report());
    EXPECT_FALSE(harness.find("useRecoveredButton")->property("visible").toBool());
    EXPECT_FALSE(harness.find("recoverButton")->property("visible").toBool());
    // Quit, the one step left, gets the keyboard only from the user: a Return pressed twice in haste
    // would leave before what the report says was read.
    EXPECT_TRUE(harness.find("recoveryReport")->property("activeFocus").toBool());
    EXPECT_FALSE(harness.find("quitButton")->property("activeFocus").toBool());
    EXPECT_FALSE(QFile::exists(DatabaseRecoveryModel::recoveredPathFor(path)));
    EXPECT_EQ(hashOf(path), damaged);
}

// The window's steps work from the keyboard and with the pointer alike: Recover, the report, which
// has the keyboard at the end and is selected and copied as plain text, and Use recovered file,
// which asks for the new start.
TEST(DamagedDatabase, TheWindowsStepsWorkWithKeysAndWithThePointer) {
    for (const bool keys : {true, false}) {
        SCOPED_TRACE(keys ? "keys" : "pointer");
        StoreFixture f;
        fillDatabase(f);
        const QString path = f.appFolder() + "/quillet.db";
        ASSERT_GT(damagePagesOf(path.toStdString(), "items"), 1);
        DatabaseRecoveryModel recovery(path, f.clock);
        QSignalSpy restart(&recovery, &DatabaseRecoveryModel::restartRequested);
        QmlHarness harness;
        QQuickWindow* window = harness.load(
            databaseErrorQmlUrl(),
            DatabaseErrorWindow::properties(path, "database disk image is malformed", &recovery));
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isActive() || QTest::qWaitForWindowActive(window));
        auto* recover = qobject_cast<QQuickItem*>(harness.find("recoverButton"));
        auto* use = qobject_cast<QQuickItem*>(harness.find("useRecoveredButton"));
        auto* report = qobject_cast<QQuickItem*>(harness.find("recoveryReport"));
        ASSERT_TRUE(recover && use && report);
        EXPECT_TRUE(recover->isVisible());
        EXPECT_FALSE(use->isVisible());

        if (keys) {
            EXPECT_TRUE(recover->hasActiveFocus());
            ASSERT_EQ(recoverWith(recovery, [&] { QTest::keyClick(window, Qt::Key_Return); }),
                      DatabaseRecoveryModel::Recovered);
        } else {
            ASSERT_EQ(recoverWith(recovery, [&] { clickQuickItem(recover); }),
                      DatabaseRecoveryModel::Recovered);
        }
        EXPECT_TRUE(recovery.report().startsWith(
            "40 items came back: 0 from their own rows, 40 from the search index"))
            << recovery.report().toStdString();
        EXPECT_EQ(report->property("text").toString(), recovery.report());
        EXPECT_EQ(report->property("textFormat").toInt(), Qt::PlainText);
        EXPECT_FALSE(recover->isVisible());
        EXPECT_TRUE(use->isVisible());

        if (keys) {
            // The report first: Use recovered file is a Tab further.
            EXPECT_TRUE(report->hasActiveFocus());
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(report->property("selectedText").toString(), recovery.report());
            QTest::keyClick(window, Qt::Key_Tab);
            EXPECT_TRUE(use->hasActiveFocus());
            QTest::keyClick(window, Qt::Key_Return);
        } else {
            EXPECT_TRUE(report->property("selectByMouse").toBool());
            clickQuickItem(use);
        }
        EXPECT_EQ(restart.count(), 1);
        EXPECT_EQ(recovery.state(), DatabaseRecoveryModel::Placed);
        EXPECT_FALSE(harness.find("quitButton")->property("visible").toBool());
        EXPECT_TRUE(recovery.report().contains(damagedFileAside(f.appFolder())))
            << recovery.report().toStdString();
        EXPECT_TRUE(StoreOpening::open(f.services(), f.appFolder()).store);
    }
}
// Damage in the pages the first lists read: no store, one console line, the error window with
// its recovery, and the file as it was.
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

    DatabaseRecoveryModel recovery(opening.databasePath, f.clock);
    QmlHarness harness;
    harness.load(databaseErrorQmlUrl(),
                 DatabaseErrorWindow::properties(opening.databasePath, opening.errorMessage, &recovery));
    ASSERT_TRUE(harness.window());
    EXPECT_EQ(harness.find("databaseFile")->property("text").toString(), path);
    EXPECT_TRUE(harness.find("databaseAdvice")->property("visible").toBool());
    EXPECT_TRUE(harness.find("recoverButton")->property("visible").toBool());
    EXPECT_TRUE(DatabaseFiles::of(path) == before);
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
            EXPECT_TRUE(advice->property("visible").toBool());
            EXPECT_TRUE(errorWindow.recovery());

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

// Damage found while the app runs, recovered from its window: the recovered file takes the damaged
// one's place once the store's connection has let go of it, the app is asked to start again, and
// the store's end leaves the damaged file and its log aside with the bytes they had.
TEST(DamagedDatabase, RecoveryWhileRunningTakesThePlaceOnceTheStoreLetGo) {
    StoreFixture f;
    fillDatabase(f);
    const QString path = f.appFolder() + "/quillet.db";
    auto store = f.makeStore();
    ASSERT_GT(damagePagesOf(path.toStdString(), "items_fts_data"), 0);
    const DatabaseFiles before = DatabaseFiles::of(path);

    int restarts = 0;
    DatabaseErrorWindow errorWindow([&] { ++restarts; });
    {
        QmlHarness harness(store.get());
        harness.load(mainQmlUrl());
        ASSERT_TRUE(harness.window());
        errorWindow.replaceOnDamage(*store, harness.window());
        QSignalSpy damaged(store.get(), &AppStore::databaseDamaged);
        store->checkDatabase();
        ASSERT_TRUE(damaged.count() == 1 || damaged.wait(20000));
        DatabaseRecoveryModel* recovery = errorWindow.recovery();
        ASSERT_TRUE(recovery);
        ASSERT_EQ(recoverWith(*recovery, [&] { recovery->recover(); }), DatabaseRecoveryModel::Recovered)
            << recovery->report().toStdString();
        recovery->useRecovered();
        EXPECT_EQ(recovery->state(), DatabaseRecoveryModel::Placed) << recovery->report().toStdString();
        EXPECT_EQ(restarts, 1);
        // The store's connection is closed: nothing reaches either file from it any more.
        EXPECT_THROW(store->repo().createItem("Capture after", "Capture after", quillet::ItemKind::task,
                                              quillet::ItemStatus::todo, quillet::ItemPriority::normal),
                     quillet::QuilletDatabaseError);
    }
    store->saveOpenEditors();
    store.reset();
    EXPECT_TRUE(DatabaseFiles::of(damagedFileAside(f.appFolder())) == before);

    StoreOpening opening = StoreOpening::open(f.services(), f.appFolder());
    ASSERT_TRUE(opening.store) << opening.errorMessage.toStdString();
    EXPECT_EQ(opening.store->repo().searchItems("anggaran", std::nullopt, 100).size(), 40u);
}
