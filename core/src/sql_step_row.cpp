/*
 * Reads cells of a statement's current row straight from SQLite and converts them with the helpers
 * that SQLRow uses. Raw text stays in SQLite's memory, so a view of it ends with the next step,
 * reset or finalize.
 */
#include "sql_step_row.h"

#include <cstring>

#include <sqlite3.h>

#include "quillet/text.h"
#include "sql_value_conversions.h"

namespace quillet {

int SQLStepRow::columnCount() const {
    return sqlite3_column_count(statement_);
}

int SQLStepRow::column(std::string_view name) const {
    // Searches from the end so that a repeated name gives its last column.
    for (int i = columnCount() - 1; i >= 0; --i)
        if (columnName(i) == name) return i;
    return -1;
}

std::string SQLStepRow::columnName(int column) const {
    // SQLite can return no name, for instance when out of memory; column 2 is then called "col_2".
    const char* name = sqlite3_column_name(statement_, column);
    return name ? std::string(name) : "col_" + std::to_string(column);
}

bool SQLStepRow::isText(int column) const {
    return column >= 0 && sqlite3_column_type(statement_, column) == SQLITE_TEXT;
}

// For TEXT cells only, so callers check the type first: asking SQLite for a number's text would
// convert the cell in place.
std::string_view SQLStepRow::rawText(int column) const {
    // Texts end at their first NUL, as they always have been read.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return bytes ? std::string_view(bytes, std::strlen(bytes)) : std::string_view();
}

SQLValue SQLStepRow::value(int column) const {
    // SQLite leaves reads outside the row undefined, so such positions, -1 included, become null
    // here.
    if (column < 0 || column >= columnCount()) return SQLValue();
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return SQLValue(static_cast<std::int64_t>(sqlite3_column_int64(statement_, column)));
    case SQLITE_FLOAT:
        return SQLValue(sqlite3_column_double(statement_, column));
    case SQLITE_TEXT:
        return SQLValue(text::sanitizeUtf8(rawText(column)));
    default: // NULL and BLOB
        return SQLValue();
    }
}

std::optional<std::string> SQLStepRow::string(int column) const {
    if (isText(column)) return text::sanitizeUtf8(rawText(column));
    return sqlValueText(value(column));
}

std::string SQLStepRow::stringOrEmpty(int column) const {
    return string(column).value_or("");
}

std::optional<std::int64_t> SQLStepRow::int_(int column) const {
    // Integer cells skip the intermediate SQLValue; other types take the shared conversion.
    if (column >= 0 && sqlite3_column_type(statement_, column) == SQLITE_INTEGER)
        return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
    return sqlValueInteger(value(column));
}

bool SQLStepRow::bool_(int column) const {
    const auto number = int_(column);
    return number && *number != 0;
}

// The caller keeps `scratch` alive and unchanged as long as the view, since a number, null or
// invalid text is read from there: 5 gives "5", null gives an empty view.
std::string_view SQLStepRow::textView(int column, std::string& scratch) const {
    if (isText(column)) {
        const std::string_view bytes = rawText(column);
        if (text::isValidUtf8(bytes)) return bytes;
    }
    scratch = stringOrEmpty(column);
    return scratch;
}

} // namespace quillet
