// A damaged database file made into a new one from what can still be read: every row on a page
// that still reads, wherever the damage is (a table's leaves, its root, the schema, the header),
// the items whose rows are lost from the search index's copy of their texts, removed items kept
// removed, the mirrors of the items built anew, a pull that starts again, and an outbox that never
// gives out an id twice for one device.
#include "quillet/database_recovery.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <stop_token>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "quillet/database.h"
#include "quillet/ids.h"
#include "quillet/repository.h"
#include "quillet/sync_client.h"
#include "support/damaged_pages.h"
#include "support/full_disk_guard.h"
#include "support/recovery_files.h"
#include "support/sync_test_fixture.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using testing::damageLeavesOf;
using testing::damagePagesOf;
using testing::damageEveryPage;
using testing::damageFirstPage;
using testing::damageRootOf;
using testing::bigEndian32;
using testing::leafPagesOf;
using testing::rewriteSchema;
using testing::writeBytesAt;
using testing::writeGarbageSector;
using testing::writeOlderLogFrameAt;
using testing::pointFirstPageAtItself;
using testing::tearFirstPage;
using testing::fileBytes;
using testing::copyInUse;
using testing::flipBitAt;
using testing::frameWrittenAgain;
using testing::flipBitIn;
using testing::LogFrame;
using testing::logFramesOf;
using testing::FullDiskGuard;
using testing::TempDir;
using testing::expectMirrorsCountedAnew;
using testing::copiedTables;
using testing::recoverOrStop;
using testing::rowsOf;
using testing::testClock;
using testing::UsedFile;
using testing::writeUsedFile;

// A sound file comes over whole: the same rows, the same device with its pull started again, the
// mirrors counted anew, the outbox going on past every id it gave out. The damaged file and its
// log keep their bytes, and nothing of the work is left beside the new file.
TEST(DatabaseRecovery, SoundFileComesOverWhole) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    const UsedFile used = writeUsedFile(path, 120);
    {
        // A change waiting after acknowledged ones: the outbox has given out higher ids before.
        QuilletDatabase db(path, testClock());
        db.execute("DELETE FROM sync_outbox WHERE id < (SELECT MAX(id) FROM sync_outbox)");
    }
    const std::string before = fileBytes(path);

    const std::string recovered = (dir / "recovered.db").string();
    const DatabaseRecoveryReport report = DatabaseRecovery::recover(path, recovered, testClock());
    EXPECT_EQ(report.recoveredPath, recovered);
    // One file, its log folded in, and nothing of the work beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    EXPECT_EQ(report.itemsFromRows, 120);
    EXPECT_EQ(report.itemsFromIndex, 0);
    EXPECT_EQ(report.itemsLost, 0);
    EXPECT_TRUE(report.deviceKept);
    EXPECT_TRUE(report.syncs);
    EXPECT_FALSE(report.nothingRead());
    for (const auto& table : report.tables) {
        EXPECT_FALSE(table.damageMet) << table.name;
        EXPECT_EQ(table.refused, 0) << table.name;
    }
    EXPECT_EQ(report.table("items").read, 120);

    for (const std::string& table : copiedTables()) {
        SCOPED_TRACE(table);
        const std::string all = "SELECT * FROM " + table + " ORDER BY id";
        EXPECT_EQ(rowsOf(recovered, all), rowsOf(path, all));
    }
    EXPECT_EQ(
        rowsOf(recovered, "SELECT device_id, last_pulled_seq, last_sync_at, server_url FROM sync_state"),
        (std::vector<std::vector<std::string>>{
            {used.deviceId, "0", "2026-01-01T00:00:00.000Z", "http://host.local:8000"}}));
    expectMirrorsCountedAnew(recovered);
    EXPECT_EQ(rowsOf(recovered, "SELECT COUNT(*) FROM items_fts WHERE items_fts MATCH 'catatan119'"),
              (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(rowsOf(recovered, "SELECT seq FROM sqlite_sequence WHERE name = 'sync_outbox'"),
              rowsOf(path, "SELECT seq FROM sqlite_sequence WHERE name = 'sync_outbox'"));
    EXPECT_EQ(QuilletDatabase::findDamage(recovered), std::nullopt);

    EXPECT_EQ(fileBytes(path), before);
}

// With every page of the items' table damaged no row of it can be read; each live item comes back
// from the search index's copy, its kind and status from the index of the items' states, and its
// links, subtasks and files with it. Nothing of them is queued for the Host PC, and the sync that
// follows pulls their full records, which take their place; the Host PC's records stay as they
// were, and the device is the same one to it.
class DatabaseRecoverySync : public SyncTestFixture {};

TEST_F(DatabaseRecoverySync, LostRowsComeBackFromTheIndexAndThePullRestoresThem) {
    const std::string goal = repo.createGoal("Anggaran", {}, std::nullopt, "").id;
    std::vector<std::string> ids;
    for (int i = 0; i < 200; ++i)
        ids.push_back(
            repo.createItem("Rapat " + std::to_string(i), "Rapat " + std::to_string(i) + " besok",
                            i % 2 ? ItemKind::note : ItemKind::task,
                            i % 3 ? ItemStatus::todo : ItemStatus::done, ItemPriority::high,
                            "catatan" + std::to_string(i) + " " + std::string(200, 'x'), "2025-01-02",
                            "09:00",
                            i % 10 == 0 ? std::vector<std::string>{goal} : std::vector<std::string>{}, {},
                            std::nullopt,
                            i % 25 == 0 ? std::vector<std::string>{"langkah"} : std::vector<std::string>{})
                .id);
    // A deleted item is in no index: it stays lost, and its removal has reached the Host PC.
    repo.deleteItem(ids[199]);
    ASSERT_TRUE(client()->syncOnce().ok);
    ASSERT_EQ(outboxCount(), 0);
    const auto hostItems = host.records("items");
    const std::string deviceId = db->deviceId();
    const std::string path = db->path();
    db->close();
    ASSERT_GT(damagePagesOf(path, "items"), 1);
    const std::string damaged = fileBytes(path);

    const std::string recovered = (folder() / "recovered.db").string();
    const DatabaseRecoveryReport report = DatabaseRecovery::recover(path, recovered, clock);
    EXPECT_EQ(report.itemsFromRows, 0);
    EXPECT_EQ(report.itemsFromIndex, 199);
    EXPECT_EQ(report.itemsLost, 0);
    EXPECT_TRUE(report.table("items").damageMet);
    EXPECT_EQ(report.table("item_goals").read, 20);
    EXPECT_EQ(report.table("item_goals").refused, 0);
    EXPECT_EQ(fileBytes(path), damaged);

    auto recoveredDb = std::make_shared<QuilletDatabase>(recovered, clock);
    QuilletRepository recoveredRepo(recoveredDb, clock);
    EXPECT_EQ(recoveredDb->deviceId(), deviceId);
    EXPECT_EQ(recoveredRepo.outboxCount(), 0);
    EXPECT_EQ(recoveredRepo.getSyncState().lastPulledSeq, 0);
    for (int i = 0; i < 199; ++i) {
        SCOPED_TRACE(i);
        const auto item = recoveredRepo.getItem(ids[i]);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->title, "Rapat " + std::to_string(i));
        EXPECT_EQ(item->rawText, "Rapat " + std::to_string(i) + " besok");
        EXPECT_EQ(item->bodyMd, "catatan" + std::to_string(i) + " " + std::string(200, 'x'));
        EXPECT_EQ(item->kind, i % 2 ? ItemKind::note : ItemKind::task);
        EXPECT_EQ(item->status, i % 3 ? ItemStatus::todo : ItemStatus::done);
        // What the index does not hold: the defaults, and a version older than the Host PC's.
        EXPECT_EQ(item->priority, ItemPriority::normal);
        EXPECT_EQ(item->targetDate, std::nullopt);
        EXPECT_EQ(item->serverSeq, 0);
        EXPECT_EQ(item->updatedAt, item->createdAt);
        EXPECT_EQ(item->createdAt, QuilletIDs::utcNowISO(fixedNow));
    }
    EXPECT_FALSE(recoveredRepo.getItem(ids[199]));
    expectMirrorsCountedAnew(recovered);

    const SyncResult result = QuilletSyncClient(recoveredRepo, host.baseURL(), "", cache).syncOnce();
    ASSERT_TRUE(result.ok) << result.error.value_or("");
    EXPECT_EQ(result.pushed, 0);
    EXPECT_EQ(host.records("items"), hostItems);
    for (int i = 0; i < 199; ++i) {
        SCOPED_TRACE(i);
        const auto item = recoveredRepo.getItem(ids[i]);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->priority, ItemPriority::high);
        EXPECT_EQ(item->targetDate, "2025-01-02");
        EXPECT_EQ(item->targetTime, "09:00");
        EXPECT_GT(item->serverSeq, 0);
    }
    EXPECT_EQ(recoveredRepo.getItem(ids[0])->subtasks.size(), 1u);
    EXPECT_EQ(recoveredRepo.outboxCount(), 0);
    EXPECT_EQ(recoveredRepo.getSyncState().lastPulledSeq, result.latestSeq);
}

// Items whose row is lost and whose copy in the search index is on a damaged page too are counted as
// lost, by the index of the items' states that still names them; their links are left out, as
// they would name no item.
TEST(DatabaseRecovery, ItemsReadNowhereAreCountedLost) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    writeUsedFile(path, 120);
    const std::int64_t lost = damageLeavesOf(path, "items_fts_content", {3});
    ASSERT_GT(damagePagesOf(path, "items"), 1);
    ASSERT_GT(lost, 0);

    const DatabaseRecoveryReport report =
        DatabaseRecovery::recover(path, (dir / "recovered.db").string(), testClock());
    EXPECT_EQ(report.itemsFromRows, 0);
    EXPECT_EQ(report.itemsFromIndex, 120 - lost);
    EXPECT_EQ(report.itemsLost, lost);
    const auto links = report.table("item_goals");
    EXPECT_EQ(links.read, 18);
    const auto kept = rowsOf(report.recoveredPath, "SELECT COUNT(*) FROM item_goals");
    EXPECT_EQ(kept, (std::vector<std::vector<std::string>>{{std::to_string(18 - links.refused)}}));
    expectMirrorsCountedAnew(report.recoveredPath);
}

// A file no page of which reads as a database's: nothing is read, and no file is made.
TEST(DatabaseRecovery, NothingReadableWritesNoFile) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    writeUsedFile(path, 20);
    ASSERT_TRUE(damageEveryPage(path));
    const std::string before = fileBytes(path);
    const std::string recovered = (dir / "recovered.db").string();
    const DatabaseRecoveryReport report = DatabaseRecovery::recover(path, recovered, testClock());
    EXPECT_TRUE(report.nothingRead());
    EXPECT_EQ(report.recoveredPath, "");
    EXPECT_EQ(report.itemsFromRows + report.itemsFromIndex, 0);
    EXPECT_FALSE(fs::exists(recovered));
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The names in `folder`.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// No room to write, for the copy of the damaged file or for the new one: the recovery fails, no
// new file is left, nor any of the work, and the damaged file keeps its bytes. The damaged file has
// small pages, so that it fits where the new one, with SQLite's usual pages, does not.
TEST(DatabaseRecovery, FullDiskLeavesNoFileAndTheDamagedOneAsItWas) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA page_size = 512; VACUUM;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    writeUsedFile(path, 20);
    ASSERT_TRUE(damageRootOf(path, "items"));
    const std::string before = fileBytes(path);
    const auto names = namesIn(dir.path());
    const std::string recovered = (dir / "recovered.db").string();
    for (const rlim_t room : {rlim_t(0), static_cast<rlim_t>(before.size())}) {
        SCOPED_TRACE(room);
        bool refused = false;
        {
            const FullDiskGuard full(room);
            ASSERT_TRUE(full.active());
            try {
                DatabaseRecovery::recover(path, recovered, testClock());
            } catch (const QuilletDatabaseError&) {
                // SQLite names a write refused for its size an I/O error.
                refused = true;
            } catch (const fs::filesystem_error& error) {
                refused = error.code() == std::errc::file_too_large;
            }
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(namesIn(dir.path()), names);
        EXPECT_EQ(fileBytes(path), before);
    }
    // With room again it is made.
    EXPECT_EQ(DatabaseRecovery::recover(path, recovered, testClock()).itemsFromRows, 20);
}

// Every row on a page that still reads comes back, wherever the damage is: rows whose own page is
// lost come from the search index, and every other row whole, also where the tree or the schema
// that led to its page is gone. The file that results is sound and counts its items anew.
TEST(DatabaseRecovery, EveryRowOnAPageThatReadsComesBack) {
    constexpr int itemCount = 120;
    const struct {
        const char* name;
        // The rows of items whose page it damaged, or -1 when it failed.
        std::function<std::int64_t(const std::string&)> damage;
        bool schemaDamaged;
        // The outbox's counter is on a page that may be a freed one: the file becomes a new device.
        bool deviceRenewed;
    } cases[] = {
        {"a leaf of the items", [](const std::string& path) { return damageLeavesOf(path, "items", {5}); }, false,
         false},
        {"the first, a middle and the last leaf of the items",
         [](const std::string& path) { return damageLeavesOf(path, "items", {0, 5, -1}); }, false, false},
        {"the items' root",
         [](const std::string& path) { return damageRootOf(path, "items") ? 0 : std::int64_t(-1); }, false, false},
        {"page 1 torn",
         [](const std::string& path) { return tearFirstPage(path) ? 0 : std::int64_t(-1); }, true, false},
        {"a page of the schema",
         [](const std::string& path) { return damageLeavesOf(path, "sqlite_schema", {1}) >= 0 ? 0 : std::int64_t(-1); },
         true, false},
        {"page 1 whole, the header with it",
         [](const std::string& path) { return damageFirstPage(path) ? 0 : std::int64_t(-1); }, true, true},
        // Without the schema the search index's copy is known by its rows alone.
        {"page 1 whole and a leaf of the items",
         [](const std::string& path) {
             const std::int64_t lost = damageLeavesOf(path, "items", {2});
             return damageFirstPage(path) ? lost : std::int64_t(-1);
         },
         true, true},
        {"page 1 naming itself its child",
         [](const std::string& path) { return pointFirstPageAtItself(path) ? 0 : std::int64_t(-1); }, true, false},
    };
    for (const auto& c : cases)
        for (const bool upgraded : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(upgraded ? "rows written before the columns added last" : "a file made now");
            TempDir dir;
            const std::string path = (dir / "quillet.db").string();
            const UsedFile used = writeUsedFile(path, itemCount);
            if (upgraded) {
                // A file from before the columns added last, opened (and so given them) by this version:
                // the rows written before hold fewer fields.
                sqlite3* handle = nullptr;
                ASSERT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
                std::string script;
                for (const auto& [table, added] : QuilletDatabase::columnsAddedLater())
                    for (const std::string& column : added)
                        script += "ALTER TABLE " + table + " DROP COLUMN " + column + ";";
                char* error = nullptr;
                const int rc = sqlite3_exec(handle, script.c_str(), nullptr, nullptr, &error);
                EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
                sqlite3_free(error);
                sqlite3_close(handle);
                auto db = std::make_shared<QuilletDatabase>(path, testClock());
                QuilletRepository repo(db, testClock());
                for (std::size_t i = 0; i < used.itemIds.size(); i += 4)
                    repo.updateItem(used.itemIds[i], ItemPatch{.title = "Ubah " + std::to_string(i)});
                db->close();
            }
            // Every column by name: a file given columns by an update holds them in another order.
            const auto everyColumn = [](const std::string& table) {
                QuilletDatabase fresh(":memory:");
                std::string names;
                for (const auto& column : fresh.query("SELECT name FROM pragma_table_info(?)", {table}))
                    names += (names.empty() ? "" : ", ") + column.stringOrEmpty("name");
                return "SELECT " + names + " FROM " + table + " ORDER BY id";
            };
            const auto itemsBefore = rowsOf(path, everyColumn("items"));
            const auto textsBefore =
                rowsOf(path, "SELECT id, title, raw_text, body_md FROM items ORDER BY id");
            std::map<std::string, std::vector<std::vector<std::string>>> before;
            for (const std::string& table : copiedTables())
                before[table] = rowsOf(path, everyColumn(table));
            const std::int64_t lost = c.damage(path);
            ASSERT_GE(lost, 0);
            const std::string damaged = fileBytes(path);

            const std::string recovered = (dir / "recovered.db").string();
            const DatabaseRecoveryReport report = recoverOrStop(path, recovered);
            EXPECT_EQ(report.itemsFromRows, itemCount - lost);
            EXPECT_EQ(report.itemsFromIndex, lost);
            EXPECT_EQ(report.itemsLost, 0);
            EXPECT_EQ(report.schemaDamaged, c.schemaDamaged);
            EXPECT_EQ(report.deviceRenewed, c.deviceRenewed);
            EXPECT_EQ(report.deviceKept, !c.deviceRenewed);
            EXPECT_EQ(fileBytes(path), damaged);

            // Each item whole from its row, or its texts from the index.
            const auto itemsAfter = rowsOf(recovered, everyColumn("items"));
            EXPECT_EQ(rowsOf(recovered, "SELECT id, title, raw_text, body_md FROM items ORDER BY id"),
                      textsBefore);
            std::int64_t whole = 0;
            for (const auto& row : itemsAfter)
                whole += std::count(itemsBefore.begin(), itemsBefore.end(), row);
            EXPECT_EQ(whole, itemCount - lost);
            for (const std::string& table : copiedTables()) {
                if (table == "items") continue;
                SCOPED_TRACE(table);
                EXPECT_EQ(rowsOf(recovered, everyColumn(table)), before[table]);
            }
            // Where the outbox's pages were found by their rows' shape alone, the file cannot show that
            // none was lost: its first sync compares it with the Host PC. Found by its tree, it need not.
            if (!c.schemaDamaged) {
                EXPECT_FALSE(report.firstSyncCompares);
            }
            const auto device = rowsOf(recovered, "SELECT device_id FROM sync_state");
            ASSERT_EQ(device.size(), 1u);
            EXPECT_EQ(device[0][0] == used.deviceId, !c.deviceRenewed);
            expectMirrorsCountedAnew(recovered);
            EXPECT_EQ(rowsOf(recovered, "SELECT COUNT(*) FROM items_fts WHERE items_fts MATCH 'catatan119'"),
                      (std::vector<std::vector<std::string>>{{"1"}}));
            EXPECT_EQ(QuilletDatabase::findDamage(recovered), std::nullopt);
        }
}

// The last frame of the log `logPath` that writes `page`, where a commit after its own follows.
std::optional<LogFrame> lastFrameOf(const std::string& logPath, std::int64_t page) {
    const auto frames = logFramesOf(logPath);
    std::size_t last = frames.size();
    for (std::size_t f = 0; f < frames.size(); ++f)
        if (frames[f].page == page) last = f;
    std::size_t end = last;
    while (end < frames.size() && !frames[end].commit)
        ++end;
    for (std::size_t f = end + 1; f < frames.size(); ++f)
        if (frames[f].commit) return frames[last];
    return std::nullopt;
}

// A file in use with its latest commits in the log, one frame of which a fault damaged, a page a
// later commit writes again: every commit after it comes back, so every row is the one the last
// commit left. The report names the table whose page the frame held, and the first sync compares,
// as the frame's own changes could have been lost. A fault in the log's header loses nothing: its
// frames carry their salts, and check from the checksum it stores under the byte order and page
// size they were written with, whatever else it says.
TEST(DatabaseRecovery, EveryCommitOfTheLogAfterADamagedFrameComesBack) {
    const struct {
        const char* name;
        // The byte flipped, from the start of the frame's header, or of the log where `inHeader`.
        std::size_t at;
        bool inHeader = false;
    } cases[] = {
        {"a byte of its page", 24 + 3000},
        {"a byte of its salts", 13},
        // Its page number is then past the file's end: what it holds says whose page it was.
        {"the high byte of its page number", 0},
        {"the log header's magic number", 0, true},
        {"the log header's byte order", 3, true},
        {"the log header's format version", 6, true},
        {"the log header's page size", 10, true},
        {"a byte of the log header's first salt", 17, true},
        {"a byte of the log header's second salt", 22, true},
        {"a byte of the checksum the log header stores", 29, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string live = (dir / "live.db").string();
        const std::string path = (dir / "quillet.db").string();
        const std::string sound = (dir / "sound.db").string();
        const UsedFile used = writeUsedFile(live, 60);
        {
            auto db = std::make_shared<QuilletDatabase>(live, testClock());
            QuilletRepository repo(db, testClock());
            const auto retitle = [&](int i, const std::string& title) {
                ItemPatch patch;
                patch.title = title;
                ASSERT_TRUE(repo.updateItem(used.itemIds[static_cast<std::size_t>(i)], patch));
            };
            retitle(10, "Diubah dulu");
            for (int i = 0; i < 12; ++i)
                repo.createItem("Baru " + std::to_string(i), "Baru", ItemKind::task, ItemStatus::todo,
                                ItemPriority::normal, std::string(i * 400, 'b'));
            ASSERT_TRUE(repo.deleteItem(used.itemIds[30]));
            retitle(11, "Diubah juga");
            retitle(10, "Diubah lagi");
            copyInUse(live, path);
            copyInUse(live, sound);
        }
        const auto frame = frameWrittenAgain(path + "-wal", leafPagesOf(sound, "items"));
        ASSERT_TRUE(frame);
        ASSERT_TRUE(flipBitAt(path + "-wal", c.inHeader ? c.at : frame->offset + c.at));

        const std::string recovered = (dir / "recovered.db").string();
        const DatabaseRecoveryReport report = recoverOrStop(path, recovered);
        EXPECT_EQ(report.firstSyncCompares, !c.inHeader);
        for (const auto& table : report.tables)
            EXPECT_EQ(table.damageMet, !c.inHeader && table.name == "items") << table.name;
        EXPECT_EQ(report.itemsLost, 0);
        EXPECT_TRUE(report.deviceKept);
        for (const std::string& table : copiedTables()) {
            SCOPED_TRACE(table);
            const std::string all = "SELECT * FROM " + table + " ORDER BY id";
            EXPECT_EQ(rowsOf(recovered, all), rowsOf(sound, all));
        }
        const std::string counter = "SELECT seq FROM sqlite_sequence WHERE name = 'sync_outbox'";
        EXPECT_EQ(rowsOf(recovered, counter), rowsOf(sound, counter));
        EXPECT_EQ(rowsOf(recovered, "SELECT device_id FROM sync_state"),
                  (std::vector<std::vector<std::string>>{{used.deviceId}}));
        expectMirrorsCountedAnew(recovered);
    }
}

// A log of one frame, a one-page commit of the sync state, whose header took one damaged byte: the
// frame checks from the header, or, where the checksum the header stores took it, from the
// checksum of the rest of the header. Its commit comes back and nothing is reported lost.
TEST(DatabaseRecovery, ALogOfOneFrameKeepsItsCommitUnderADamagedHeader) {
    for (const std::size_t at : {std::size_t(3), std::size_t(17), std::size_t(24), std::size_t(31)}) {
        SCOPED_TRACE("log header byte " + std::to_string(at));
        TempDir dir;
        const std::string live = (dir / "live.db").string();
        const std::string path = (dir / "quillet.db").string();
        writeUsedFile(live, 20);
        {
            auto db = std::make_shared<QuilletDatabase>(live, testClock());
            db->execScript("PRAGMA wal_checkpoint(TRUNCATE)");
            db->execute("UPDATE sync_state SET server_url = 'http://kept.test' WHERE id = 1");
            copyInUse(live, path);
        }
        ASSERT_EQ(logFramesOf(path + "-wal").size(), 1u);
        ASSERT_TRUE(flipBitAt(path + "-wal", at));

        const std::string recovered = (dir / "recovered.db").string();
        const DatabaseRecoveryReport report = recoverOrStop(path, recovered);
        EXPECT_EQ(rowsOf(recovered, "SELECT server_url FROM sync_state"),
                  (std::vector<std::vector<std::string>>{{"http://kept.test"}}));
        EXPECT_FALSE(report.firstSyncCompares);
        for (const auto& table : report.tables)
            EXPECT_FALSE(table.damageMet) << table.name;
    }
}

// A damaged frame of the log whose page no later commit writes again: the page is read as the
// commit before left it, and its rows give way to what the rest of the file holds, so an item the
// frame's commit removed stays removed, whether the frame's page number or its page took the fault.
TEST(DatabaseRecovery, ARemovalOnlyALostFrameHeldStands) {
    for (const std::size_t at : {std::size_t(24 + 3000), std::size_t(0)}) {
        SCOPED_TRACE(at);
        TempDir dir;
        const std::string live = (dir / "live.db").string();
        const std::string path = (dir / "quillet.db").string();
        const std::string sound = (dir / "sound.db").string();
        const UsedFile used = writeUsedFile(live, 60);
        const std::string removed = used.itemIds[3];
        std::size_t removalFrom = 0, removalTo = 0;
        {
            auto db = std::make_shared<QuilletDatabase>(live, testClock());
            QuilletRepository repo(db, testClock());
            repo.createItem("Sebelum", "Sebelum", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
            removalFrom = logFramesOf(live + "-wal").size();
            ASSERT_TRUE(repo.deleteItem(removed));
            removalTo = logFramesOf(live + "-wal").size();
            for (int i = 0; i < 5; ++i)
                repo.createItem("Sesudah " + std::to_string(i), "Sesudah", ItemKind::task, ItemStatus::todo,
                                ItemPriority::normal);
            copyInUse(live, path);
            copyInUse(live, sound);
        }
        // The removal's frame of the removed item's leaf, which the items made after it do not write.
        const auto frames = logFramesOf(path + "-wal");
        const auto leaves = leafPagesOf(sound, "items");
        std::optional<LogFrame> frame;
        for (std::size_t f = removalFrom; f < removalTo; ++f)
            if (std::find(leaves.begin(), leaves.end(), frames[f].page) != leaves.end()) frame = frames[f];
        ASSERT_TRUE(frame);
        for (std::size_t f = removalTo; f < frames.size(); ++f)
            ASSERT_NE(frames[f].page, frame->page);
        ASSERT_TRUE(flipBitAt(path + "-wal", frame->offset + at));

        const std::string recovered = (dir / "recovered.db").string();
        const DatabaseRecoveryReport report = recoverOrStop(path, recovered);
        EXPECT_TRUE(report.firstSyncCompares);
        EXPECT_TRUE(report.table("items").damageMet);
        EXPECT_EQ(report.itemsLost, 0);
        EXPECT_EQ(rowsOf(recovered, "SELECT deleted_at IS NOT NULL FROM items WHERE id = '" + removed + "'"),
                  (std::vector<std::vector<std::string>>{{"1"}}));
        const std::string titles = "SELECT id, title FROM items WHERE deleted_at IS NULL ORDER BY id";
        EXPECT_EQ(rowsOf(recovered, titles), rowsOf(sound, titles));
        expectMirrorsCountedAnew(recovered);
    }
}

// A log restarted after a checkpoint holds its latest commits at its start and, after them, frames
// of earlier ones under other salts: those are no damage, and the file is read as its last commit
// left it. Where the frame of that last commit took damage, the commit may have been made (and its
// changes sent): the first sync compares, and the file is a new device. A damaged header does not
// change which frames are the log's own: those that check from the checksum it stores.
TEST(DatabaseRecovery, FramesARestartedLogLeftBehindAreNoDamage) {
    const struct {
        const char* name;
        bool lastCommitDamaged;
        // A byte of the log's header flipped, 0 for none.
        std::size_t inHeader;
    } cases[] = {
        {"no fault", false, 0},
        {"a byte of the last commit's frame", true, 0},
        // Its first salt may then be the older log's.
        {"the low byte of the header's first salt", false, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool lastCommitDamaged = c.lastCommitDamaged;
        TempDir dir;
        const std::string live = (dir / "live.db").string();
        const std::string path = (dir / "quillet.db").string();
        const std::string sound = (dir / "sound.db").string();
        const UsedFile used = writeUsedFile(live, 20);
        {
            auto db = std::make_shared<QuilletDatabase>(live, testClock());
            QuilletRepository repo(db, testClock());
            for (int i = 0; i < 20; ++i)
                repo.createItem("Dulu " + std::to_string(i), "Dulu", ItemKind::task, ItemStatus::todo,
                                ItemPriority::normal, std::string(i * 300, 'd'));
            db->execute("PRAGMA wal_checkpoint(PASSIVE)");
            repo.createItem("Sesudah", "Sesudah", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
            copyInUse(live, path);
            copyInUse(live, sound);
        }
        // The frames under the log's own salts, and after them ones left behind.
        const std::string log = fileBytes(path + "-wal");
        const auto frames = logFramesOf(path + "-wal");
        std::size_t current = 0;
        while (current < frames.size() && log.compare(frames[current].offset + 8, 8, log, 16, 8) == 0)
            ++current;
        ASSERT_GT(current, 0u);
        ASSERT_LT(current, frames.size());
        ASSERT_TRUE(frames[current - 1].commit);
        if (lastCommitDamaged) {
            ASSERT_TRUE(flipBitAt(path + "-wal", frames[current - 1].offset + 24 + 3000));
        }
        if (c.inHeader != 0) {
            ASSERT_TRUE(flipBitAt(path + "-wal", c.inHeader));
        }

        const std::string recovered = (dir / "recovered.db").string();
        const DatabaseRecoveryReport report = recoverOrStop(path, recovered);
        EXPECT_EQ(report.firstSyncCompares, lastCommitDamaged);
        // The lost commit gave out an outbox id: the counter as the one before left it may be behind.
        EXPECT_EQ(report.deviceKept, !lastCommitDamaged);
        if (!lastCommitDamaged) {
            for (const auto& table : report.tables)
                EXPECT_FALSE(table.damageMet) << table.name;
            for (const std::string& table : copiedTables()) {
                SCOPED_TRACE(table);
                const std::string all = "SELECT * FROM " + table + " ORDER BY id";
                EXPECT_EQ(rowsOf(recovered, all), rowsOf(sound, all));
            }
        }
    }
}

// A row read from its own tree on an intact page arrives as it was, whatever else the damage did:
// a claim on its page that does not fit it (another schema entry naming the items' root, a free
// list that fails its own count) takes nothing away, header values that make the pages unreadable
// give way to what the pages read as, an older copy on a page no tree reaches never replaces it,
// and an item keeps a category the new file holds.
TEST(DatabaseRecovery, EveryRowReadWholeArrivesWhole) {
    constexpr int itemCount = 120;
    const struct {
        const char* name;
        std::function<bool(const std::string&)> damage;
    } cases[] = {
        // The categories fit one page; the default ones come back under their fixed ids.
        {"the categories' page", [](const std::string& path) { return damagePagesOf(path, "categories") == 1; }},
        // The first index of the schema names the items' root as its own.
        {"an index's schema entry naming the items' root",
         [](const std::string& path) {
             return rewriteSchema(path, "UPDATE sqlite_schema SET rootpage = (SELECT rootpage FROM sqlite_schema "
                                        "WHERE name = 'items') WHERE name = 'sqlite_autoindex_goals_1'");
         }},
        {"the free list's first trunk naming an items leaf",
         [](const std::string& path) {
             return writeBytesAt(path, 32, bigEndian32(static_cast<std::uint32_t>(leafPagesOf(path, "items").at(2))));
         }},
        {"the reserved bytes of each page set to 1", [](const std::string& path) { return writeBytesAt(path, 20, "\x01"); }},
        {"a page size of 512", [](const std::string& path) { return writeBytesAt(path, 16, std::string("\x02\x00", 2)); }},
        {"a page size of 1024", [](const std::string& path) { return writeBytesAt(path, 16, std::string("\x04\x00", 2)); }},
        {"a page size of 8192", [](const std::string& path) { return writeBytesAt(path, 16, std::string("\x20\x00", 2)); }},
        {"a page size of 65536", [](const std::string& path) { return writeBytesAt(path, 16, std::string("\x00\x01", 2)); }},
        // A pull of a version written on a device whose clock runs behind left the current row older by
        // its time than a freed page's copy; the free list's trunk is zeroed, so that page is no longer
        // known to be free.
        {"an older copy with a later time on a freed page",
         [](const std::string& path) {
             sqlite3* db = nullptr;
             const bool crafted =
                 sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                 sqlite3_exec(db,
                              "PRAGMA secure_delete = OFF; "
                              "CREATE TABLE spare_a AS SELECT * FROM items WHERE 0; "
                              "CREATE TABLE spare_b AS SELECT * FROM items ORDER BY id LIMIT 10; "
                              "UPDATE spare_b SET title = 'Salinan lama', updated_at = '2026-06-01T00:00:00.000Z'; "
                              "DROP TABLE spare_a; DROP TABLE spare_b",
                              nullptr, nullptr, nullptr) == SQLITE_OK;
             sqlite3_close_v2(db);
             const std::string header = fileBytes(path).substr(0, 40);
             const auto trunk = static_cast<unsigned char>(header[34]) << 8 | static_cast<unsigned char>(header[35]);
             return crafted && trunk > 1 && writeBytesAt(path, std::uint64_t(trunk - 1) * 4096, std::string(4096, '\0'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "quillet.db").string();
        writeUsedFile(path, itemCount);
        const std::string items = "SELECT * FROM items ORDER BY id";
        const auto before = rowsOf(path, items);
        ASSERT_EQ(rowsOf(path, "SELECT COUNT(*) FROM items WHERE category_id = '01900000-0000-7000-8000-000000000003'"),
                  (std::vector<std::vector<std::string>>{{"10"}}));
        ASSERT_TRUE(c.damage(path));

        const std::string recovered = (dir / "recovered.db").string();
        const DatabaseRecoveryReport report = recoverOrStop(path, recovered);
        EXPECT_EQ(report.itemsFromRows, itemCount);
        EXPECT_EQ(report.itemsFromIndex, 0);
        // The titles of the items whose row did not arrive as it was.
        const auto after = rowsOf(recovered, items);
        std::vector<std::string> changed;
        for (const auto& row : before)
            if (std::find(after.begin(), after.end(), row) == after.end()) changed.push_back(row[2]);
        EXPECT_EQ(changed, std::vector<std::string>{});
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(QuilletDatabase::findDamage(recovered), std::nullopt);
    }
}

// Other tools keep bytes at the end of each page: with page 1, the header that says how many, lost,
// the pages' own cells tell it, and long rows, whose share on their page follows from it, come back
// whole.
TEST(DatabaseRecovery, ReservedBytesTheHeaderNoLongerNamesAreFoundInThePages) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    writeUsedFile(path, 60);
    {
        sqlite3* db = nullptr;
        int reserve = 32;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE items SET body_md = printf('%.6000c', 'z') WHERE rowid % 3 = 0; VACUUM",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close_v2(db);
    }
    ASSERT_EQ(fileBytes(path)[20], 32);
    const std::string items = "SELECT * FROM items ORDER BY id";
    const auto before = rowsOf(path, items);
    ASSERT_TRUE(damageFirstPage(path));
    const DatabaseRecoveryReport report = recoverOrStop(path, (dir / "recovered.db").string());
    EXPECT_EQ(report.itemsFromRows, 60);
    EXPECT_EQ(rowsOf(report.recoveredPath, items), before);
}

// Removed items stay removed, whether the file knows it from their rows or only from the index of
// the items' states (found by its entries where its statement is damaged), and however they were
// removed: here, or on another device and pulled as removed (which a file made before may still
// hold in its search index). None of them counts among the items that came back, and the live ones
// keep their kinds and states.
TEST_F(DatabaseRecoverySync, RemovedItemsStayRemoved) {
    const struct {
        const char* name;
        std::function<bool(const std::string&)> damage;
    } cases[] = {
        {"a leaf of the items", [](const std::string& path) { return damageLeavesOf(path, "items", {1}) > 0; }},
        {"the items' root", [](const std::string& path) { return damageRootOf(path, "items"); }},
        {"every page of the items", [](const std::string& path) { return damagePagesOf(path, "items") > 1; }},
        // "kind" read as "jind": the index's pages are known only by the shape of its entries.
        {"every page of the items, and the statement of the index of their states",
         [](const std::string& path) {
             return damagePagesOf(path, "items") > 1 && flipBitIn(path, "ix_items_id_state ON items(id, kind", 31) > 0;
         }},
    };
    std::vector<std::string> removed;
    std::vector<std::string> live;
    for (int i = 0; i < 60; ++i) {
        const std::string id =
            repo.createItem("Rapat " + std::to_string(i), "Rapat " + std::to_string(i),
                            i % 2 ? ItemKind::note : ItemKind::task, i % 3 ? ItemStatus::todo : ItemStatus::done,
                            ItemPriority::normal, "catatan" + std::to_string(i) + std::string(200, 'x'))
                .id;
        (i % 10 == 3 ? removed : live).push_back(id);
    }
    for (int i = 0; i < 6; ++i) {
        const std::string id = "remote-" + std::to_string(i);
        host.putRecord("items", {{"id", id},
                                 {"kind", "task"},
                                 {"status", "todo"},
                                 {"title", "Dihapus " + std::to_string(i)},
                                 {"raw_text", "Dihapus"},
                                 {"body_md", std::string(200, 'r')},
                                 {"created_at", "2025-01-01T00:00:00.000Z"},
                                 {"updated_at", "2025-01-01T00:00:00.000Z"},
                                 {"deleted_at", "2025-01-01T00:00:00.000Z"}});
        removed.push_back(id);
    }
    for (const std::string& id : removed)
        if (!id.starts_with("remote-")) repo.deleteItem(id);
    ASSERT_TRUE(client()->syncOnce().ok);
    const std::string path = db->path();
    db->close();
    // A file made before the search index held live items only: a pulled removal is in it.
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "INSERT OR IGNORE INTO items_fts_keys (item_id) VALUES ('remote-0');"
                               "INSERT INTO items_fts (rowid, item_id, title, raw_text, body_md) SELECT fts_rowid, "
                               "'remote-0', 'Dihapus 0', 'Dihapus', 'x' FROM items_fts_keys WHERE item_id = 'remote-0'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    const std::string sound = fileBytes(path);
    const std::string states = "SELECT id, kind, status FROM items WHERE deleted_at IS NULL ORDER BY id";
    const auto liveStates = rowsOf(path, states);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream reset(path, std::ios::binary | std::ios::trunc);
            reset << sound;
        }
        ASSERT_TRUE(c.damage(path));
        const std::string recovered = (folder() / "recovered.db").string();
        const DatabaseRecoveryReport report = DatabaseRecovery::recover(path, recovered, clock);
        EXPECT_EQ(report.itemsFromRows + report.itemsFromIndex, static_cast<std::int64_t>(live.size()));
        EXPECT_EQ(rowsOf(recovered, "SELECT COUNT(*) FROM items WHERE deleted_at IS NULL"),
                  (std::vector<std::vector<std::string>>{{std::to_string(live.size())}}));
        // Kinds and states from the rows, or from the index of the items' states.
        EXPECT_EQ(rowsOf(recovered, states), liveStates);
        for (const std::string& id : removed) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(rowsOf(recovered, "SELECT 1 FROM items WHERE id = '" + id + "' AND deleted_at IS NULL").empty());
        }
        // The search index holds live items only.
        EXPECT_EQ(rowsOf(recovered, "SELECT COUNT(*) FROM items_fts WHERE items_fts MATCH 'Dihapus'"),
                  (std::vector<std::vector<std::string>>{{"0"}}));
        expectMirrorsCountedAnew(recovered);
    }
}

// A removed item pulled from the Host PC is not put in the search index, and a file whose index
// holds one from before loses it when opened.
TEST(DatabaseRecovery, TheSearchIndexHoldsLiveItemsOnly) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    {
        QuilletDatabase db(path, testClock());
        db.execute("INSERT INTO items (id, title, raw_text, created_at, updated_at, deleted_at) VALUES "
                   "('gone', 'Dihapus', 'Dihapus', 'c', 'u', 'd')");
        EXPECT_TRUE(db.query("SELECT 1 FROM items_fts WHERE items_fts MATCH 'Dihapus'").empty());
        // The insert trigger of files made before.
        db.execute("DROP TRIGGER trg_items_ai");
        db.execute("CREATE TRIGGER trg_items_ai AFTER INSERT ON items BEGIN "
                   "INSERT INTO items_fts_keys (item_id) SELECT NEW.id WHERE NOT EXISTS "
                   "(SELECT 1 FROM items_fts_keys WHERE item_id = NEW.id); "
                   "INSERT INTO items_fts(rowid, item_id, title, raw_text, body_md) SELECT fts_rowid, NEW.id, "
                   "NEW.title, NEW.raw_text, NEW.body_md FROM items_fts_keys WHERE item_id = NEW.id; END");
        db.execute("INSERT INTO items (id, title, raw_text, created_at, updated_at, deleted_at) VALUES "
                   "('gone too', 'Dihapus', 'Dihapus', 'c', 'u', 'd')");
        EXPECT_EQ(db.query("SELECT 1 FROM items_fts WHERE items_fts MATCH 'Dihapus'").size(), 1u);
    }
    QuilletDatabase db(path, testClock());
    EXPECT_TRUE(db.query("SELECT 1 FROM items_fts WHERE items_fts MATCH 'Dihapus'").empty());
    db.execute("INSERT INTO items (id, title, raw_text, created_at, updated_at, deleted_at) VALUES "
               "('gone again', 'Dihapus', 'Dihapus', 'c', 'u', 'd')");
    db.execute("INSERT INTO items (id, title, raw_text, created_at, updated_at) VALUES ('kept', 'Ada', 'Ada', 'c', 'u')");
    EXPECT_TRUE(db.query("SELECT 1 FROM items_fts WHERE items_fts MATCH 'Dihapus'").empty());
    EXPECT_EQ(db.query("SELECT 1 FROM items_fts WHERE items_fts MATCH 'Ada'").size(), 1u);
}

// Damages by `damage` the frame that ends the log's last commit, where that commit wrote page
// `counter` in another of its frames.
std::function<bool(const std::string&, std::int64_t)> damageLastCommitOverCounter(
    std::function<bool(const std::string& logPath, const LogFrame& frame)> damage) {
    return [damage](const std::string& path, std::int64_t counter) {
        const auto frames = logFramesOf(path + "-wal");
        if (frames.empty() || !frames.back().commit || frames.back().page == counter) return false;
        std::size_t start = frames.size() - 1;
        while (start > 0 && !frames[start - 1].commit)
            --start;
        const bool holdsCounter = std::any_of(frames.begin() + static_cast<std::ptrdiff_t>(start), frames.end(),
                                              [&](const LogFrame& frame) { return frame.page == counter; });
        return holdsCounter && damage(path + "-wal", frames.back());
    };
}

// The outbox never gives out an id the Host PC may hold for this device: where its counter is on a
// damaged page, or its last write in the log is lost, and the outbox is empty (everything
// acknowledged), the new file is a new device, and a Host PC that answers a repeated (device,
// outbox id) with its first acknowledgement takes the next change all the same; where the counter
// reads, from the file or from the log's last commit past a damaged frame, the device stays and
// the ids go on. A damaged last commit may be one the Host PC took a change of: the counter as the
// commit before left it may be behind, and the file is a new device too.
TEST(DatabaseRecovery, TheOutboxNeverGivesOutAnIdTwice) {
    const struct {
        const char* name;
        // The file is copied while open, with its log.
        bool inLog;
        // Damages the copy at `path`, whose counter is on page `counter`; false when it failed.
        std::function<bool(const std::string& path, std::int64_t counter)> damage;
        bool renewed;
        // One more change is made after the sync, and sent: the Host PC takes it, its answer is
        // lost, and the log's last commit is the one that gave out its id.
        bool lastUnanswered = false;
    } cases[] = {
        {"the counter's page damaged", false,
         [](const std::string& path, std::int64_t) { return damageRootOf(path, "sqlite_sequence"); }, true},
        {"the counter read", false, [](const std::string&, std::int64_t) { return true; }, false},
        {"the counter in the log, an earlier frame of its page damaged", true,
         [](const std::string& path, std::int64_t counter) {
             const auto frame = frameWrittenAgain(path + "-wal", {counter});
             return frame && flipBitAt(path + "-wal", frame->offset + 24 + 3000);
         },
         false},
        // Commits of the sync follow it.
        {"the counter in the log, the last frame of its page damaged", true,
         [](const std::string& path, std::int64_t counter) {
             const auto frame = lastFrameOf(path + "-wal", counter);
             return frame && flipBitAt(path + "-wal", frame->offset + 24 + 3000);
         },
         true},
        // Neither its page number nor what it holds tells which page it was.
        {"the counter in the log, the last frame of its page zeroed", true,
         [](const std::string& path, std::int64_t counter) {
             const auto frame = lastFrameOf(path + "-wal", counter);
             return frame && writeBytesAt(path + "-wal", frame->offset, std::string(24 + 4096, '\0'));
         },
         true},
        // No commit follows: the counter's frame checks, but whether its commit was made is lost
        // with the damaged one.
        {"the counter in the log's last commit, a byte of the commit's own page damaged", true,
         damageLastCommitOverCounter([](const std::string& log, const LogFrame& frame) {
             return flipBitAt(log, frame.offset + 24 + 3000);
         }),
         true, true},
        {"the counter in the log's last commit, a byte of the commit's own salts damaged", true,
         damageLastCommitOverCounter([](const std::string& log, const LogFrame& frame) {
             return flipBitAt(log, frame.offset + 13);
         }),
         true, true},
        {"the counter in the log's last commit, the commit's own frame zeroed", true,
         damageLastCommitOverCounter([](const std::string& log, const LogFrame& frame) {
             return writeBytesAt(log, frame.offset, std::string(24 + 4096, '\0'));
         }),
         true, true},
        // From its salts on: no frame after it tells it was this log's, and the frame before holds.
        {"the counter in the log's last commit, a garbage sector over the commit's salts and on", true,
         damageLastCommitOverCounter([](const std::string& log, const LogFrame& frame) {
             return writeGarbageSector(log, frame.offset + 8, 7);
         }),
         true, true},
        // The commit's frame was never written whole: the log was cut short, or a restart left an
        // older log's frame where it belongs.
        {"the counter in the log's last commit, the log ending inside the commit's frame", true,
         damageLastCommitOverCounter([](const std::string& log, const LogFrame& frame) {
             fs::resize_file(log, frame.offset + 24 + 2000);
             return true;
         }),
         true, true},
        {"the counter in the log's last commit, the log ending where the commit's frame starts", true,
         damageLastCommitOverCounter([](const std::string& log, const LogFrame& frame) {
             fs::resize_file(log, frame.offset);
             return true;
         }),
         true, true},
        {"the counter in the log's last commit, an older log's frame in the commit's slot", true,
         damageLastCommitOverCounter([](const std::string& log, const LogFrame& frame) {
             return writeOlderLogFrameAt(log, frame);
         }),
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Clock clock = testClock();
        const std::string live = (dir / "live.db").string();
        const std::string path = (dir / "quillet.db").string();
        FakeHostPc host(HostPcModel::Options{.oncePerOutboxId = true});
        std::string deviceId;
        std::int64_t given = 0;
        {
            auto db = std::make_shared<QuilletDatabase>(live, clock);
            QuilletRepository repo(db, clock);
            deviceId = db->deviceId();
            const auto makeAndSync = [&](int count) {
                for (int i = 0; i < count; ++i)
                    repo.createItem("Rapat " + std::to_string(i), "Rapat", ItemKind::task, ItemStatus::todo,
                                    ItemPriority::normal);
                ASSERT_TRUE(QuilletSyncClient(repo, host.baseURL(), "", dir / "cache").syncOnce().ok);
                ASSERT_EQ(repo.outboxCount(), 0);
            };
            makeAndSync(30);
            // The file holds these; the log the ones after.
            db->execute("PRAGMA wal_checkpoint(TRUNCATE)");
            makeAndSync(5);
            given = db->queryOne("SELECT seq FROM sqlite_sequence WHERE name = 'sync_outbox'")->intOrZero("seq");
            if (c.lastUnanswered) {
                const std::string sent =
                    repo.createItem("Terkirim", "Terkirim", ItemKind::task, ItemStatus::todo, ItemPriority::normal).id;
                host.script("POST", "/api/v1/sync/push", FakeHostPc::Reply::inMemory().dropped());
                ASSERT_FALSE(QuilletSyncClient(repo, host.baseURL(), "", dir / "cache").syncOnce().ok);
                ASSERT_TRUE(host.record("items", sent));
                given = db->queryOne("SELECT seq FROM sqlite_sequence WHERE name = 'sync_outbox'")->intOrZero("seq");
            }
            const std::int64_t counter = testing::rootPageOf(live, "sqlite_sequence");
            if (c.inLog) {
                copyInUse(live, path);
            } else {
                db->close();
                fs::copy_file(live, path);
            }
            ASSERT_TRUE(c.damage(path, counter));
        }
        const std::string recovered = (dir / "recovered.db").string();
        const DatabaseRecoveryReport report = DatabaseRecovery::recover(path, recovered, clock);
        EXPECT_EQ(report.deviceRenewed, c.renewed);
        EXPECT_EQ(report.itemsFromRows, 35);
        // The lost commit made an item: the report says so, and the first sync asks the Host PC.
        if (c.lastUnanswered) {
            EXPECT_TRUE(report.table("items").damageMet);
            EXPECT_TRUE(report.firstSyncCompares);
        }

        auto db = std::make_shared<QuilletDatabase>(recovered, clock);
        QuilletRepository repo(db, clock);
        EXPECT_EQ(db->deviceId() == deviceId, !c.renewed);
        const std::string id =
            repo.createItem("Sesudah", "Sesudah", ItemKind::task, ItemStatus::todo, ItemPriority::normal).id;
        const auto next = db->queryOne("SELECT MAX(id) AS id FROM sync_outbox")->intOrZero("id");
        if (!c.renewed) {
            EXPECT_GT(next, given);
        }
        ASSERT_TRUE(QuilletSyncClient(repo, host.baseURL(), "", dir / "cache").syncOnce().ok);
        const auto stored = host.record("items", id);
        ASSERT_TRUE(stored);
        EXPECT_EQ((*stored)["title"], "Sesudah");
    }
}

// Where the outbox took damage, a record that damage left with bytes where text belongs is kept
// aside all the same, as its text, and the recovery ends with a file.
TEST(DatabaseRecovery, BytesWhereTextBelongsAreKeptAsideAsText) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    const UsedFile used = writeUsedFile(path, 20);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db,
                         ("UPDATE items SET title = CAST('Rapat rusak' AS BLOB), deleted_at = x'00ff' "
                          "WHERE id = '" +
                          used.itemIds[3] +
                          "'; UPDATE goals SET description_md = x'ff00'; "
                          "PRAGMA foreign_keys = OFF; UPDATE item_goals SET goal_id = CAST('gone' AS BLOB) "
                          "WHERE item_id = '" +
                          used.itemIds[7] + "'")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_GT(damagePagesOf(path, "sync_outbox"), 0);
    const DatabaseRecoveryReport report = recoverOrStop(path, (dir / "recovered.db").string());
    EXPECT_TRUE(report.firstSyncCompares);
    const auto kept = rowsOf(report.recoveredPath,
                             "SELECT json_extract(detail, '$.item_id') FROM sync_recheck "
                             "WHERE kind = 'set_aside' AND json_extract(detail, '$.goal_id') = 'gone'");
    EXPECT_EQ(kept, (std::vector<std::vector<std::string>>{{used.itemIds[7]}}));
}

// A stop asked for ends the recovery with nothing left: no new file, no work folder.
TEST(DatabaseRecovery, AStoppedRecoveryLeavesNothing) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    writeUsedFile(path, 20);
    const auto names = namesIn(dir.path());
    std::stop_source stop;
    stop.request_stop();
    const std::string recovered = (dir / "recovered.db").string();
    EXPECT_THROW(DatabaseRecovery::recover(path, recovered, testClock(), stop.get_token()), DatabaseRecovery::Stopped);
    EXPECT_EQ(namesIn(dir.path()), names);
    // A work folder a killed recovery left goes.
    fs::create_directories(DatabaseRecovery::workFolderFor(recovered) + "/inner");
    DatabaseRecovery::removeLeftWork(recovered);
    EXPECT_EQ(namesIn(dir.path()), names);
}

// Whatever the damage (pages zeroed, overwritten, torn in half or with bits flipped, anywhere in the
// file), the recovery ends, and what it makes is a sound file Quillet opens: each item in it has
// a title the damaged file gave that item, no removed item is live, and its counts are its own.
TEST(DatabaseRecovery, AnyDamageGivesASoundFileOrNone) {
    TempDir dir;
    const std::string sound = (dir / "sound.db").string();
    const UsedFile used = writeUsedFile(sound, 150);
    std::map<std::string, std::string> titles;
    std::set<std::string> removed;
    {
        QuilletDatabase db(sound, testClock());
        QuilletRepository repo(std::make_shared<QuilletDatabase>(sound, testClock()), testClock());
        for (std::size_t i = 0; i < used.itemIds.size(); i += 9) {
            repo.deleteItem(used.itemIds[i]);
            removed.insert(used.itemIds[i]);
        }
        for (const SQLRow& row : db.query("SELECT id, title FROM items"))
            titles[row.stringOrEmpty("id")] = row.stringOrEmpty("title");
    }
    const std::string bytes = fileBytes(sound);
    constexpr std::size_t pageSize = 4096;
    const std::size_t pages = bytes.size() / pageSize;
    std::mt19937 random(20261216);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        std::string damaged = bytes;
        const int hits = 1 + static_cast<int>(random() % 6);
        for (int hit = 0; hit < hits; ++hit) {
            const std::size_t page = random() % pages;
            char* at = damaged.data() + page * pageSize;
            switch (random() % 4) {
            case 0:
                std::fill(at, at + pageSize, '\0');
                break;
            case 1:
                for (std::size_t i = 0; i < pageSize; ++i)
                    at[i] = static_cast<char>(random());
                break;
            case 2:
                std::fill(at + pageSize / 2, at + pageSize, '\0');
                break;
            default:
                for (int flip = 0; flip < 8; ++flip)
                    at[random() % pageSize] ^= static_cast<char>(1 << (random() % 8));
            }
        }
        const std::string path = (dir / "quillet.db").string();
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << damaged;
        }
        const std::string recovered = (dir / "recovered.db").string();
        fs::remove(recovered);
        const DatabaseRecoveryReport report = DatabaseRecovery::recover(path, recovered, testClock());
        EXPECT_EQ(fileBytes(path), damaged);
        if (report.nothingRead()) {
            EXPECT_FALSE(fs::exists(recovered));
            continue;
        }
        ASSERT_EQ(QuilletDatabase::findDamage(recovered), std::nullopt);
        for (const auto& row : rowsOf(recovered, "SELECT id, title, deleted_at FROM items")) {
            SCOPED_TRACE(row[0]);
            // A bit flipped inside an id is read as it is now, as one inside a title: nothing tells
            // the damage from an id of its own.
            auto title = titles.find(row[0]);
            if (title == titles.end())
                title = std::find_if(titles.begin(), titles.end(), [&](const auto& known) {
                    if (known.first.size() != row[0].size()) return false;
                    std::size_t off = 0;
                    for (std::size_t i = 0; i < row[0].size(); ++i)
                        off += known.first[i] != row[0][i];
                    return off <= 8;
                });
            ASSERT_NE(title, titles.end());
            EXPECT_EQ(row[1].size(), title->second.size());
            if (removed.contains(title->first)) {
                EXPECT_NE(row[2], "NULL");
            }
        }
        expectMirrorsCountedAnew(recovered);
        QuilletDatabase opened(recovered, testClock());
        EXPECT_EQ(opened.deviceId().empty(), false);
    }
}

} // namespace
} // namespace quillet
