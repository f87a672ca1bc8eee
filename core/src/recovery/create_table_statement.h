#pragma once

#include <optional>
#include <string>
#include <vector>

#include "table_shape.h"

namespace quillet {

// What a CREATE TABLE statement from a file's schema declares, read as text and never run: the
// table's name, its columns in order and whether it keeps row ids. A file's schema is outside
// input, and a statement that is more than a list of columns (CREATE TABLE … AS SELECT, a second
// statement after it, generated columns) could be any query: it does not read.
struct CreateTableStatement {
    std::string table;
    std::vector<TableShape::Declared> columns;
    bool withoutRowid = false;

    static std::optional<CreateTableStatement> read(const std::string& sql);
};

} // namespace quillet
