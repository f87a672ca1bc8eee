#include "support/damaged_pages.h"

#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <vector>

namespace quillet::testing {

int damagePagesOf(const std::string& path, const std::string& name) {
    sqlite3* db = nullptr;
    std::vector<sqlite3_int64> pages;
    sqlite3_int64 pageSize = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            pageSize = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ?", -1, &statement, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(statement) == SQLITE_ROW)
                pages.push_back(sqlite3_column_int64(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    if (pageSize <= 0 || pages.empty()) return 0;

    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) return 0;
    const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
    for (const sqlite3_int64 page : pages) {
        file.seekp((page - 1) * pageSize);
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    file.flush();
    return file ? static_cast<int>(pages.size()) : 0;
}

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace quillet::testing
