#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "table_shape.h"

namespace quillet {

// What a CREATE TABLE statement from a file's schema declares, read as text and never run: the
// table's name, its columns in order and whether it keeps row ids. A file's schema is outside
// input, and a statement that is more than a list of columns (CREATE TABLE … AS SELECT, a second
// statement after it, generated columns) could be any query: it does not read. Nor does one with
// more columns than SQLite allows a table. Names are read as SQLite reads them: keywords and
// names in any ASCII case, quoted type names dequoted.
struct CreateTableStatement {
    std::string table;
    std::vector<TableShape::Declared> columns;
    bool withoutRowid = false;

    // Reads the statement in one pass, keeping no more than its names and types. Throws
    // DatabaseRecovery::Stopped when `stop` asks for it.
    static std::optional<CreateTableStatement> read(const std::string& sql, std::stop_token stop = {});
};

} // namespace quillet
