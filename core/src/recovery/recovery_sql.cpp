/*
 * Runs the recovery's SQL on the new file and turns failing result codes from opening, preparing
 * and stepping into QuilletDatabaseError. A statement comes from prepare, takes a record's fields
 * through bindField and goes through write, which reports a row the file's own rules refuse as
 * false, so the caller can carry on with the next row.
 */
#include "recovery_sql.h"

#include "failure_cause.h"
#include "file_record.h"
#include "quillet/database_error.h"

namespace quillet::recoverySql {

Connection open(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before rc is looked at: SQLite usually hands back a handle even when opening fails,
    // and it must be read for its message and still be closed.
    Connection connection(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        throw QuilletDatabaseError::openFailed(raw ? sqlite3_errmsg(raw) : "code " + std::to_string(rc),
                                               failureCause(raw, rc));
    return connection;
}

void fail(sqlite3* db, int rc) {
    throw QuilletDatabaseError::executeFailed(sqlite3_errmsg(db), failureCause(db, rc));
}

Statement prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    Statement statement(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) throw QuilletDatabaseError::prepareFailed(sqlite3_errmsg(db), failureCause(db, rc));
    return statement;
}

void exec(sqlite3* db, const std::string& sql) {
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc);
}

bool write(sqlite3* db, sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    // Reset whatever the outcome, so the statement can be bound again; rc already holds the step's
    // result.
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    // The low byte is the primary code: SQLITE_CONSTRAINT_UNIQUE, 2067, gives 19, which is
    // SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_MISMATCH) return false;
    fail(db, rc);
}

std::int64_t count(sqlite3* db, const std::string& sql) {
    const Statement statement = prepare(db, sql);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) fail(db, rc);
    return sqlite3_column_int64(statement.get(), 0);
}

void bindField(sqlite3_stmt* statement, int at, const FileRecord& record, int field) {
    switch (record.kind(field)) {
    case FileRecord::Kind::null:
        sqlite3_bind_null(statement, at);
        break;
    case FileRecord::Kind::integer:
        sqlite3_bind_int64(statement, at, record.integer(field));
        break;
    case FileRecord::Kind::real:
        sqlite3_bind_double(statement, at, record.real(field));
        break;
    case FileRecord::Kind::text: {
        const std::string_view text = record.bytes(field);
        // SQLite keeps the pointer, and a reset does not clear it, so bind anew before the next
        // step.
        sqlite3_bind_text(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        break;
    }
    case FileRecord::Kind::blob: {
        const std::string_view bytes = record.bytes(field);
        sqlite3_bind_blob(statement, at, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        break;
    }
    }
}

std::string quotedText(const std::string& text) {
    std::string quoted = "'";
    // Doubling the quote keeps it inside the literal: it's becomes 'it''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

std::optional<std::string> textOf(const FileRecord& record, int field) {
    if (field < 0 || field >= record.fieldCount() || record.kind(field) != FileRecord::Kind::text) return std::nullopt;
    return std::string(record.bytes(field));
}

} // namespace quillet::recoverySql
