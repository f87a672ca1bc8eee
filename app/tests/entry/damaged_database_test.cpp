// A database file with damaged pages is treated as one that cannot be opened: the error window
// with its path and what to do, and not one byte more written to it, whether the damage is met
// while the store opens, by a read while the app runs, or by the check of every page.
#include "entry/app_entry.h"
#include "entry/database_error_window.h"
#include "entry/store_opening.h"
#include "support/damaged_pages.h"
#include "support/qml_harness.h"
#include "support/store_fixture.h"
#include "support/stored_objects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <quillet/database.h>
#include <quillet/database_error.h>
#include <quillet/repository.h>
#include <ranges>

using namespace quillet::app;
using namespace quillet::app::testing;
using quillet::testing::damageOneLeafOf;
using quillet::testing::damagePagesOf;
using quillet::testing::fileBytes;
using quillet::testing::storedObjectsOf;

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
    EXPECT_TRUE(advice.contains(" .dump ")) << advice.toStdString();
    EXPECT_TRUE(advice.contains("copy")) << advice.toStdString();
}

// An item's body: its own word, then lines shaped like those of a dump, which the advice's
// command must neither drop nor take for the dump's own.
std::string bodyOf(int i) {
    return "catatan" + std::to_string(i) + " " + std::string(300, 'x') +
           "\nCREATE TRIGGER trg_items_ai AFTER INSERT ON items BEGIN"
           "\nINSERT INTO items_fts_data VALUES(10, X'00');"
           "\nCREATE TABLE IF NOT EXISTS 'items_fts_idx'(segid);"
           "\nCREATE TABLE items_fts_keys ("
           "\nEND;\n)');\n);"
           "\nROLLBACK; -- due to errors\n";
}

// A store's file with items made through the repository, each with a word of its own in its body,
// some linked to a goal and a person, the store closed.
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
    return filled;
}

// The file with its -wal and -shm beside it, moved (or copied) into `folder`.
void moveDatabaseFiles(const QString& path, const QString& folder, bool copy) {
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString file = path + suffix;
        if (!QFile::exists(file)) continue;
        const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
        ASSERT_TRUE(copy ? QFile::copy(file, target) : QFile::rename(file, target)) << file.toStdString();
    }
}

// Follows the advice the error window shows for the damaged file at `path` as a user would: a copy
// kept, the one command it gives run by the shell in the file's folder, the file with its -wal and
// -shm moved away and recovered.db renamed in its place. The command's exit code.
int followDamagedFileAdvice(const QString& path, const QString& elsewhere) {
    const QString advice =
        DatabaseErrorWindow::properties(path, QStringLiteral("database disk image is malformed"), true)
            .value(QStringLiteral("advice"))
            .toString();
    const QStringList commands = advice.split(QLatin1Char('\n')).filter(QRegularExpression("^sqlite3 "));
    EXPECT_EQ(commands.size(), 1) << advice.toStdString();
    if (commands.size() != 1) return -1;

    moveDatabaseFiles(path, elsewhere + "/kept", true);
    QProcess shell;
    shell.setWorkingDirectory(QFileInfo(path).absolutePath());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commands.constFirst()});
    EXPECT_TRUE(shell.waitForFinished(120000)) << commands.constFirst().toStdString();
    EXPECT_EQ(shell.exitStatus(), QProcess::NormalExit);
    const QString recovered = QFileInfo(path).dir().filePath(QStringLiteral("recovered.db"));
    EXPECT_TRUE(QFile::exists(recovered)) << shell.readAllStandardError().toStdString();

    moveDatabaseFiles(path, elsewhere + "/damaged", false);
    EXPECT_TRUE(QFile::rename(recovered, path));
    return shell.exitCode();
}

} // namespace

// The advice for a damaged file works with the sqlite3 of the systems Quillet supports (scripts/deps
// installs it): followed step by step, Quillet opens the new file with every item that could be
// read, its search index, and room for new captures. Damage in an index loses nothing (the rows
// are read from the table); in a page of the items' table, only the rows of that page; in the
// search index's own pages, nothing either (the index is built anew from the items); and on a
// sound file the command does not fail.
TEST(DamagedDatabase, TheAdviceFollowedStepByStepGivesAFileQuilletOpensWithTheItems) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        << "sqlite3 is not on PATH; scripts/deps installs it";
    constexpr int itemCount = 300;
    const struct {
        const char* name;
        std::function<bool(const std::string&)> damage;
        bool everyItem;
    } cases[] = {
        {"a sound file", [](const std::string&) { return true; }, true},
        {"a damaged index",
         [](const std::string& path) { return damagePagesOf(path, "sqlite_autoindex_items_1") > 0; }, true},
        {"a damaged page of the items",
         [](const std::string& path) { return damageOneLeafOf(path, "items"); }, false},
        {"damaged pages of the search index's terms and texts",
         [](const std::string& path) {
             return damagePagesOf(path, "items_fts_idx") > 0 && damageOneLeafOf(path, "items_fts_content");
         },
         true},
        {"damaged pages of the search index's data",
         [](const std::string& path) { return damagePagesOf(path, "items_fts_data") > 0; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        const FilledFile filled = fillWithItems(f, itemCount);
        const std::vector<std::string>& ids = filled.ids;
        const QString path = f.appFolder() + "/quillet.db";
        // The search index is left behind, to be built again from the items; everything else
        // comes over, every row of it when the damage spared the tables.
        const auto stored = storedObjectsOf(path.toStdString(), "items_fts");
        ASSERT_TRUE(stored.contains("goal_item_counts") && stored.contains("trg_items_ai"));
        ASSERT_TRUE(c.damage(path.toStdString()));

        EXPECT_EQ(followDamagedFileAdvice(path, f.homePath()), 0);
        const auto recovered = storedObjectsOf(path.toStdString(), "");
        if (c.everyItem) {
            EXPECT_EQ(recovered, stored);
        } else {
            EXPECT_TRUE(std::ranges::equal(recovered | std::views::keys, stored | std::views::keys));
        }

        StoreOpening opening = StoreOpening::open(f.services(), f.appFolder());
        ASSERT_TRUE(opening.store) << opening.errorMessage.toStdString();
        // The same device to the Host PC: the file is taken as the one it was, not seeded anew.
        EXPECT_EQ(opening.store->db().deviceId(), filled.deviceId);
        quillet::QuilletRepository& repo = opening.store->repo();
        int found = 0;
        int last = -1;
        for (int i = 0; i < itemCount; ++i) {
            const auto item = repo.getItem(ids[i]);
            if (!item) continue;
            ++found;
            last = i;
            EXPECT_EQ(item->title, "Rapat " + std::to_string(i));
            EXPECT_EQ(item->bodyMd, bodyOf(i));
        }
        if (c.everyItem)
            EXPECT_EQ(found, itemCount);
        else
            EXPECT_TRUE(found > itemCount / 2 && found < itemCount) << found;
        EXPECT_EQ(repo.searchItems("Rapat", std::nullopt, 1000).size(), std::size_t(found));
        // Words are matched as prefixes: one of three digits names one item.
        ASSERT_GE(last, 100);
        const auto one = repo.searchItems("catatan" + std::to_string(last), std::nullopt, 10);
        EXPECT_EQ(one.size(), 1u);
        if (!one.empty()) {
            EXPECT_EQ(one[0].id, ids[last]);
        }
        repo.createItem("Sesudah", "Sesudah", quillet::ItemKind::task, quillet::ItemStatus::todo,
                        quillet::ItemPriority::normal);
        EXPECT_EQ(repo.searchItems("Sesudah", std::nullopt, 10).size(), 1u);
        EXPECT_EQ(quillet::QuilletDatabase::findDamage(path.toStdString()), std::nullopt);
    }
}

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
    const QString advice = harness.find("databaseAdvice")->property("text").toString();
    expectAdviceFor(advice, path);
    EXPECT_TRUE(harness.find("databaseAdvice")->property("visible").toBool());
    // The command stands in a block of its own, which Tab reaches and whose select-all takes the
    // whole line and nothing else, to paste.
    QObject* command = harness.find("databaseCommand");
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->property("visible").toBool());
    const QStringList lines = advice.split(QLatin1Char('\n')).filter(QRegularExpression("^sqlite3 "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(command->property("text").toString(), lines.constFirst());
    EXPECT_TRUE(harness.window()->isActive() || QTest::qWaitForWindowActive(harness.window()));
    QTest::keyClick(harness.window(), Qt::Key_Tab);
    EXPECT_TRUE(command->property("activeFocus").toBool());
    QTest::keyClick(harness.window(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(command->property("selectedText").toString(), lines.constFirst());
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
