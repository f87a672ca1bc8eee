// The names in a damaged file's schema read as SQLite reads them: a table's or a column's name in
// another ASCII case is the same name, a quoted INTEGER key is the row id and a column's own
// PRIMARY KEY DESC is not, and a column name damaged in the text of one of the app's own tables
// still names its column.
#include "quillet/database_recovery.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "quillet/database.h"
#include "quillet/repository.h"
#include "support/damaged_pages.h"
#include "support/recovery_files.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

using testing::copiedTables;
using testing::recoverOneCase;
using testing::rewriteSchema;
using testing::rowsOf;
using testing::runSql;
using testing::TempDir;
using testing::testClock;
using testing::UsedFile;
using testing::writeUsedFile;

constexpr int itemCount = 60;

// `from` as `to` in the statement of the table `table`.
std::function<bool(const std::string&)> respelled(const char* table, const char* from, const char* to) {
    return [=](const std::string& path) {
        return rewriteSchema(path, std::string("UPDATE sqlite_schema SET sql = replace(sql, '") + from + "', '" + to +
                                       "') WHERE name = '" + table + "' AND instr(sql, '" + from + "') > 0") &&
               !rowsOf(path, std::string("SELECT 1 FROM sqlite_schema WHERE instr(sql, '") + to + "') > 0").empty();
    };
}

TEST(DatabaseRecovery, NamesReadAsSQLiteReadsThem) {
    const struct {
        const char* name;
        std::function<bool(const std::string&)> damage;
    } cases[] = {
        {"Deleted_at", respelled("items", "deleted_at TEXT", "Deleted_at TEXT")},
        {"Created_at", respelled("items", "created_at TEXT", "Created_at TEXT")},
        {"Id", respelled("items", "id TEXT PRIMARY KEY", "Id TEXT PRIMARY KEY")},
        {"Items as the table's name",
         [](const std::string& path) { return rewriteSchema(path, "UPDATE sqlite_schema SET name = 'Items' WHERE name = 'items'"); }},
        // One bit flipped in the text: "raw_text" is no name the table has.
        {"raw_texu", respelled("items", "raw_text TEXT", "raw_texu TEXT")},
        {"updated_bx_device", respelled("items", "updated_by_device", "updated_bx_device")},
        {"the outbox's id [INTEGER] PRIMARY KEY",
         respelled("sync_outbox", "id INTEGER PRIMARY KEY", "id [INTEGER] PRIMARY KEY")},
        // Not the row id: SQLite keeps the id in each row.
        {"the outbox's id INTEGER PRIMARY KEY DESC",
         [](const std::string& path) {
             return runSql(path,
                         "CREATE TEMP TABLE counter AS SELECT seq FROM sqlite_sequence WHERE name = 'sync_outbox'; "
                         "ALTER TABLE sync_outbox RENAME TO outbox_before; "
                         "CREATE TABLE sync_outbox (id INTEGER PRIMARY KEY DESC, table_name TEXT NOT NULL, "
                         "record_id TEXT NOT NULL, payload_json TEXT NOT NULL, base_server_seq INTEGER NOT NULL "
                         "DEFAULT 0, client_updated_at TEXT NOT NULL, retry_count INTEGER NOT NULL DEFAULT 0); "
                         "INSERT INTO sync_outbox SELECT * FROM outbox_before; DROP TABLE outbox_before; "
                         "INSERT INTO sqlite_sequence (name, seq) SELECT 'sync_outbox', seq FROM counter");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "quillet.db").string();
        const UsedFile used = writeUsedFile(path, itemCount);
        {
            QuilletRepository repo(std::make_shared<QuilletDatabase>(path, testClock()), testClock());
            for (int i = 0; i < itemCount; i += 10)
                repo.deleteItem(used.itemIds[static_cast<std::size_t>(i)]);
        }
        std::map<std::string, std::vector<std::vector<std::string>>> before;
        for (const std::string& table : copiedTables())
            before[table] = rowsOf(path, "SELECT * FROM " + table + " ORDER BY id");
        ASSERT_TRUE(c.damage(path));

        const auto recovered = recoverOneCase(path, (dir / "recovered.db").string());
        if (!recovered) continue;
        const DatabaseRecoveryReport& report = *recovered;
        EXPECT_EQ(report.itemsFromRows, itemCount - itemCount / 10);
        EXPECT_EQ(report.itemsFromIndex, 0);
        EXPECT_FALSE(report.firstSyncCompares);
        EXPECT_FALSE(report.schemaDamaged);
        for (const auto& table : report.tables) {
            EXPECT_FALSE(table.damageMet) << table.name;
            EXPECT_EQ(table.refused, 0) << table.name;
        }
        for (const std::string& table : copiedTables()) {
            SCOPED_TRACE(table);
            EXPECT_EQ(rowsOf(report.recoveredPath, "SELECT * FROM " + table + " ORDER BY id"), before[table]);
        }
    }
}

} // namespace
} // namespace quillet
