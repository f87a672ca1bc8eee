#include "quillet/database.h"

#include <cstring>
#include <filesystem>

#include <sqlite3.h>

#include "quillet/text.h"

namespace quillet {

namespace {

constexpr const char* memoryPath = ":memory:";

// Finalizes a prepared statement on every path.
struct StatementGuard {
    sqlite3_stmt* statement;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

} // namespace

QuilletDatabase::QuilletDatabase(std::string path, Clock clock)
    : path_(std::move(path)), clock_(std::move(clock)) {
    if (path_ != memoryPath) {
        const auto parent = std::filesystem::path(path_).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
    }

    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(
        path_.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK || handle == nullptr) {
        const std::string message = handle ? sqlite3_errmsg(handle) : "code " + std::to_string(rc);
        if (handle) sqlite3_close_v2(handle);
        throw QuilletDatabaseError::openFailed(message);
    }
    db_ = handle;

    try {
        execScript("PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000;");
        if (path_ != memoryPath) execScript("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
        runSchema();
        runMigrations();
        seedDefaults();
    } catch (...) {
        close();
        throw;
    }
}

QuilletDatabase::~QuilletDatabase() {
    close();
}

void QuilletDatabase::close() {
    std::lock_guard guard(lock_);
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void QuilletDatabase::execScript(const std::string& sql) {
    std::lock_guard guard(lock_);
    if (!db_) throw QuilletDatabaseError::executeFailed("Database closed");
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw QuilletDatabaseError::executeFailed(message);
    }
    sqlite3_free(error);
}

sqlite3_stmt* QuilletDatabase::prepare(const std::string& sql) {
    if (!db_) throw QuilletDatabaseError::executeFailed("Database closed");
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK || statement == nullptr) {
        // An empty or comment-only text prepares to no statement and leaves the error text
        // at "not an error".
        const std::string message = std::string(sqlite3_errmsg(db_)) + " | SQL: " + sql;
        sqlite3_finalize(statement);
        throw QuilletDatabaseError::prepareFailed(message);
    }
    return statement;
}

void QuilletDatabase::bind(const std::vector<SQLValue>& params, sqlite3_stmt* statement) {
    int index = 1;
    for (const SQLValue& value : params) {
        if (value.isInt()) {
            sqlite3_bind_int64(statement, index, value.intValue());
        } else if (value.isDouble()) {
            sqlite3_bind_double(statement, index, value.doubleValue());
        } else if (value.isText()) {
            sqlite3_bind_text(statement, index, value.textValue().c_str(), -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(statement, index);
        }
        ++index;
    }
}

std::vector<SQLRow> QuilletDatabase::query(const std::string& sql, const std::vector<SQLValue>& params) {
    std::lock_guard guard(lock_);
    StatementGuard statement{prepare(sql)};
    bind(params, statement.statement);

    const int columnCount = sqlite3_column_count(statement.statement);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(columnCount));
    for (int i = 0; i < columnCount; ++i) {
        const char* name = sqlite3_column_name(statement.statement, i);
        names.emplace_back(name ? std::string(name) : "col_" + std::to_string(i));
    }

    std::vector<SQLRow> rows;
    int rc;
    while ((rc = sqlite3_step(statement.statement)) == SQLITE_ROW) {
        SQLRow row;
        row.values.reserve(static_cast<std::size_t>(columnCount));
        for (int i = 0; i < columnCount; ++i) {
            SQLValue value;
            switch (sqlite3_column_type(statement.statement, i)) {
            case SQLITE_INTEGER:
                value = SQLValue(static_cast<std::int64_t>(sqlite3_column_int64(statement.statement, i)));
                break;
            case SQLITE_FLOAT:
                value = SQLValue(sqlite3_column_double(statement.statement, i));
                break;
            case SQLITE_TEXT: {
                const auto* bytes =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement.statement, i));
                value =
                    SQLValue(bytes ? text::sanitizeUtf8(std::string_view(bytes, std::strlen(bytes))) : "");
                break;
            }
            default: // NULL and BLOB
                break;
            }
            row.values.insert_or_assign(names[static_cast<std::size_t>(i)], std::move(value));
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw QuilletDatabaseError::executeFailed(sqlite3_errmsg(db_));
    return rows;
}

std::optional<SQLRow> QuilletDatabase::queryOne(const std::string& sql, const std::vector<SQLValue>& params) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

void QuilletDatabase::execute(const std::string& sql, const std::vector<SQLValue>& params) {
    std::lock_guard guard(lock_);
    StatementGuard statement{prepare(sql)};
    bind(params, statement.statement);
    const int rc = sqlite3_step(statement.statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw QuilletDatabaseError::executeFailed(sqlite3_errmsg(db_));
}

void QuilletDatabase::rollbackQuietly() {
    try {
        execScript("ROLLBACK;");
    } catch (const QuilletDatabaseError&) {
        // The transaction may already be gone; nothing more can be done.
    }
}

void QuilletDatabase::commitOrRollback() {
    try {
        execScript("COMMIT;");
    } catch (const QuilletDatabaseError&) {
        rollbackQuietly();
        throw;
    }
}

std::string QuilletDatabase::deviceId() {
    try {
        const auto row = queryOne(R"SQL(SELECT device_id FROM sync_state WHERE id = 1)SQL");
        return row ? row->stringOrEmpty("device_id") : "";
    } catch (const QuilletDatabaseError&) {
        return "";
    }
}

} // namespace quillet
