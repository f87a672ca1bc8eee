#pragma once

// The SQL calls the recovery makes on the new file, each failing with QuilletDatabaseError.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <sqlite3.h>

namespace quillet {

class FileRecord;

namespace recoverySql {

using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Connection open(const std::string& path);
[[noreturn]] void fail(sqlite3* db, int rc);
Statement prepare(sqlite3* db, const std::string& sql);
void exec(sqlite3* db, const std::string& sql);
// Runs a statement that gives no rows; false when a rule of the new file refused it.
bool write(sqlite3* db, sqlite3_stmt* statement);
// The one number `sql` gives.
std::int64_t count(sqlite3* db, const std::string& sql);
// Binds field `field` of `record` to parameter `at`; the record's bytes outlive the statement's step.
void bindField(sqlite3_stmt* statement, int at, const FileRecord& record, int field);
// `text` as an SQL string literal.
std::string quotedText(const std::string& text);
// The text of field `field`; none when the record has no such field or it holds no text.
std::optional<std::string> textOf(const FileRecord& record, int field);

} // namespace recoverySql
} // namespace quillet
