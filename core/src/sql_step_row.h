#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillet/sql_value.h"

struct sqlite3_stmt;

namespace quillet {

// The current row of a statement being stepped, read in place by column position. Valid only
// until the next step. Reads give what the same cell gives through SQLRow.
class SQLStepRow {
public:
    explicit SQLStepRow(sqlite3_stmt* statement) : statement_(statement) {}

    int columnCount() const;
    // The last column called `name` (the one SQLRow finds), or -1; a position of -1 reads as a
    // missing column.
    int column(std::string_view name) const;
    std::string columnName(int column) const;

    // The cell as query() stores it: texts made valid UTF-8, blobs as null.
    SQLValue value(int column) const;
    std::optional<std::string> string(int column) const;
    std::string stringOrEmpty(int column) const;
    std::optional<std::int64_t> int_(int column) const;
    bool bool_(int column) const;
    // stringOrEmpty without a copy where the cell is valid UTF-8 text; else the text is made in
    // `scratch`, which the view then refers to.
    std::string_view textView(int column, std::string& scratch) const;

private:
    bool isText(int column) const;
    std::string_view rawText(int column) const;

    sqlite3_stmt* statement_;
};

} // namespace quillet
