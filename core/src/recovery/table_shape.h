#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace quillet {

class FileRecord;

// How the rows of one of the app's tables (or the entries of one of its indexes) are laid out in a
// file and what their values look like: enough to read a row by its columns' names, and to tell
// which table a page belongs to where the file's own schema no longer says.
class TableShape {
public:
    // What a column's values look like.
    enum class Form {
        any,
        text,
        integer,
        // 0 or 1.
        flag,
        // A record's id: a short text without control characters.
        id,
        // An ISO date and time ("2026-01-02T…").
        timestamp,
        // An ISO day ("2026-01-02").
        day,
        // A time of day ("09:30").
        clock,
        // A JSON array or object.
        json,
        // "#" and a colour.
        colour,
        // The row id itself: the record holds null in its place.
        rowid,
    };
    struct Column {
        std::string name;
        Form form = Form::any;
        bool notNull = false;
        // The only values a CHECK takes, when it names them.
        std::vector<std::string> allowed;
        // Declared with the empty text as its default: a key that may name nothing.
        bool emptyByDefault = false;
    };

    // The table the rows are copied into (for an index, the table it indexes).
    std::string table;
    // The index's name, for an index's entries: its columns, then the row id.
    std::string index;
    // In the record's order.
    std::vector<Column> columns;
    // Rows written before columns were added at the end hold fewer fields.
    int fewestFields = 0;

    // A column as a table's CREATE TABLE statement declares it.
    struct Declared {
        std::string name;
        std::string type;
        bool notNull = false;
        // The table's only key, declared INTEGER: its row id under a name of its own.
        bool rowid = false;
        bool emptyByDefault = false;
    };

    // Whether `record` can be one of these rows; values past the bytes at hand are judged by type.
    bool fits(const FileRecord& record) const;
    // The column's index, its name matched in any ASCII case as SQL matches it, or -1.
    int columnOf(const std::string& name) const;

    // The columns of `table` in `db`, in order, the table's only key taken as never null; none when
    // `db` has no such table.
    static std::vector<Declared> declaredColumns(sqlite3* db, const std::string& table);
    // The shapes of the app's tables whose rows are copied, of the search index's copy of the items'
    // texts, of the index of the items' states, and of SQLite's table of AUTOINCREMENT counters, as
    // the file `fresh` (made by the app's current schema) lays them out; a table whose columns were
    // added to files made earlier also in those files' order.
    static std::vector<TableShape> ofApp(sqlite3* fresh);
    // The shape of `table` with the columns named in `names`, in that order, each with the name and
    // form the same column has in `known` (a column it does not know: any value).
    static TableShape withColumns(const TableShape& known, const std::vector<std::string>& names,
                                  const std::string& rowidColumn);
};

} // namespace quillet
