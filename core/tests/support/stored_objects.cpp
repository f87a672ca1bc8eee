/*
 * Lists a database's schema through a read-only SQLite connection, in two passes: the first
 * collects names and types, the second adds row counts to the tables. The map carries the result
 * from one to the other.
 */
#include "support/stored_objects.h"

#include <sqlite3.h>

namespace quillet::testing {

std::map<std::string, std::string> storedObjectsOf(const std::string& path, const std::string& leftOut) {
    std::map<std::string, std::string> objects;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name FROM sqlite_schema", -1, &statement,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
                const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
                // An empty prefix must be tested apart, since every name starts with it and
                // nothing would be listed. For indexes and triggers tbl_name is their table, so
                // they are left out with it.
                if (!leftOut.empty() && table.starts_with(leftOut)) continue;
                objects[name] = type;
            }
        }
        sqlite3_finalize(statement);
        for (auto& [name, type] : objects) {
            if (type != "table") continue;
            statement = nullptr;
            // The quotes let a table be named like a keyword.
            const std::string count = "SELECT count(*) FROM \"" + name + "\"";
            if (sqlite3_prepare_v2(db, count.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                type += " " + std::to_string(sqlite3_column_int64(statement, 0));
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close_v2(db);
    return objects;
}

} // namespace quillet::testing
