/*
 * Makes a database with varied content, copies it while in use, runs the recovery on a file under
 * a time limit and reads the result back. Reading and changing files by path goes through plain
 * SQLite connections, apart from the program's own database class, which only the writing of the
 * sample file uses. The checks report through GoogleTest, so a failed one marks the running test
 * and lets the helper go on.
 */
#include "support/recovery_files.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <stop_token>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "quillet/database.h"
#include "quillet/database_recovery.h"
#include "quillet/repository.h"

namespace quillet::testing {

namespace {

// 2026-01-01T00:00:00Z.
constexpr Instant start = 1767225600.0;

} // namespace

// The instant is 07:00 on 2026-01-01 in Jakarta, so the local day and the UTC day are the same.
Clock testClock() {
    return Clock::fixed(start, "Asia/Jakarta");
}

// Gives each row as text, with a NULL cell as "NULL", the same as a cell holding that word. Opened
// read-only, a missing file is not created: the statement then stays null, which fails the test
// and gives no rows.
std::vector<std::vector<std::string>> rowsOf(const std::string& path, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> cells;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                cells.emplace_back(text ? text : "NULL");
            }
            rows.push_back(cells);
        }
    }
    EXPECT_NE(statement, nullptr) << sql << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return rows;
}

// A missing file is created by the open. Several statements run in order up to the first that
// fails, and those before it keep their effect unless the SQL opened a transaction.
bool runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // SQLite usually hands out a connection even when the open fails, so it is closed either way.
    sqlite3_close_v2(db);
    return done;
}

const std::vector<std::string>& copiedTables() {
    static const std::vector<std::string> tables = {"categories",  "goals",       "people",   "items",
                                                    "item_goals",  "item_people", "subtasks", "attachments",
                                                    "sync_outbox", "server_meta"};
    return tables;
}

// The tallies and goal counts as a fresh count of the items and links gives them.
constexpr const char* talliesNow =
    "SELECT kind, status, dated, day, n FROM item_tallies WHERE n != 0 ORDER BY 1, 2, 3, 4";
// An undated item is counted under 0 and '', a dated one under 1 and its day. Grouping never gives
// a count of 0, hence the `n != 0` on the other side.
constexpr const char* talliesCounted =
    "SELECT kind, status, target_date IS NOT NULL, COALESCE(target_date, ''), COUNT(*) FROM items "
    "WHERE deleted_at IS NULL GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4";
constexpr const char* goalCountsNow =
    "SELECT goal_id, open_tasks, waiting_tasks, done_tasks, note_count FROM goal_item_counts "
    "WHERE open_tasks + waiting_tasks + done_tasks + note_count != 0 ORDER BY 1";
constexpr const char* goalCountsCounted =
    "SELECT ig.goal_id, "
    "SUM(i.kind = 'task' AND i.status IN ('todo', 'waiting')), SUM(i.kind = 'task' AND i.status = "
    "'waiting'), "
    "SUM(i.kind = 'task' AND i.status = 'done'), SUM(i.kind = 'note' AND i.status != 'archived') "
    "FROM item_goals ig JOIN items i ON i.id = ig.item_id AND i.deleted_at IS NULL "
    "WHERE ig.deleted_at IS NULL GROUP BY ig.goal_id ORDER BY 1";

// Both queries of a pair sort by the same columns, so equal contents compare equal row by row.
void expectMirrorsCountedAnew(const std::string& path) {
    EXPECT_EQ(rowsOf(path, talliesNow), rowsOf(path, talliesCounted));
    EXPECT_EQ(rowsOf(path, goalCountsNow), rowsOf(path, goalCountsCounted));
}

// Each trait hangs on the item's index by its own divisor, so the same count gives the same mix:
// item 0 is an urgent, dated note with goal, person, subtasks and attachment, item 1 a plain
// waiting task. As 3 and 4 share no factor, twelve items cover both kinds in all four statuses.
// itemIds[i] belongs to "Rapat i".
UsedFile writeUsedFile(const std::string& path, int items) {
    auto db = std::make_shared<QuilletDatabase>(path, testClock());
    QuilletRepository repo(db, testClock());
    UsedFile used{{}, db->deviceId()};
    const std::string goal = repo.createGoal("Anggaran", {}, std::nullopt, "").id;
    repo.createPerson("Budi", "", "", {}, "", "");
    const ItemStatus statuses[] = {ItemStatus::todo, ItemStatus::waiting, ItemStatus::done,
                                   ItemStatus::archived};
    for (int i = 0; i < items; ++i) {
        const Item item = repo.createItem(
            "Rapat " + std::to_string(i), "Rapat " + std::to_string(i),
            i % 3 == 0 ? ItemKind::note : ItemKind::task, statuses[i % 4],
            i % 5 == 0 ? ItemPriority::urgent : ItemPriority::normal,
            "catatan" + std::to_string(i) + " " + std::string(300, 'x'),
            i % 2 == 0 ? std::optional<std::string>("2026-01-0" + std::to_string(1 + i % 5)) : std::nullopt,
            std::nullopt, i % 7 == 0 ? std::vector<std::string>{goal} : std::vector<std::string>{},
            i % 11 == 0 ? std::vector<std::string>{"Budi"} : std::vector<std::string>{},
            i % 13 == 0 ? std::optional<std::string>("dev") : std::nullopt,
            i % 17 == 0 ? std::vector<std::string>{"satu", "dua"} : std::vector<std::string>{});
        used.itemIds.push_back(item.id);
        if (i % 19 == 0)
            repo.addAttachment("a" + std::to_string(i), item.id, "f.pdf", std::nullopt, "application/pdf", 10,
                               "abc", "");
    }
    db->execute("UPDATE categories SET name = 'kerja' WHERE id = '01900000-0000-7000-8000-000000000003'");
    repo.updateSyncState(42, "2026-01-01T00:00:00.000Z", "http://host.local:8000");
    db->close();
    return used;
}

// Commits may still be only in the write-ahead log, so the main file alone could lack them. The
// shared-memory index is left out, as SQLite rebuilds it from the log. copy_file() throws if the
// log is missing or a target exists, so `live` must still be open somewhere.
void copyInUse(const std::string& live, const std::string& copy) {
    std::filesystem::copy_file(live, copy);
    std::filesystem::copy_file(live + "-wal", copy + "-wal");
}

// Runs the recovery on its own thread: after one minute it is asked to stop and the test fails,
// even if it then ends in time. An exception from the recovery comes out of get().
DatabaseRecoveryReport recoverOrStop(const std::string& path, const std::string& recovered) {
    std::stop_source stop;
    auto report = std::async(std::launch::async,
                             [&] { return DatabaseRecovery::recover(path, recovered, testClock(), stop.get_token()); });
    if (report.wait_for(std::chrono::minutes(1)) == std::future_status::timeout) {
        stop.request_stop();
        ADD_FAILURE() << "the recovery had not ended after a minute";
        // One that a stop does not end either would hold the suite for good.
        if (report.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
            // Returning or throwing here would not help, as the future's destructor waits for the
            // thread; the message goes out first because abort() ends the whole process.
            std::fprintf(stderr, "the recovery of %s did not end when asked to stop\n", path.c_str());
            std::abort();
        }
    }
    return report.get();
}

// Turns an exception or an empty recoveredPath into a test failure and nullopt, so a caller going
// through several cases can carry on with the next.
std::optional<DatabaseRecoveryReport> recoverOneCase(const std::string& path, const std::string& recovered) {
    try {
        DatabaseRecoveryReport report = recoverOrStop(path, recovered);
        if (!report.recoveredPath.empty()) return report;
        ADD_FAILURE() << "nothing was recovered";
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    return std::nullopt;
}

} // namespace quillet::testing
