/*
 * Works out from a freshly made database how the records of the app's tables are laid out, and
 * judges whether a raw record can belong to such a layout. ofApp reads the schema through
 * declaredColumns, gives each column a form by name and type, adds the values its CHECK allows,
 * and then appends shapes that the table list alone does not give. fits holds a record against one
 * shape, field by field, and refuses at the first mismatch. withColumns lays a known shape out
 * again in another column order, keeping the forms already worked out.
 */
#include "table_shape.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <regex>

#include <sqlite3.h>

#include "file_record.h"
#include "quillet/database.h"
#include "quillet/database_error.h"
#include "sql_identifier.h"
#include "table_names.h"

namespace quillet {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
using Form = TableShape::Form;

Statement prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw QuilletDatabaseError::prepareFailed(sqlite3_errmsg(db));
    }
    return Statement(raw, sqlite3_finalize);
}

std::string textAt(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? text : "";
}

// What a column's values look like, from its name and declared type as the app names them.
Form formOf(const std::string& name, const std::string& type, bool rowid) {
    // The order of these tests decides: the row id comes first because its field holds null, and
    // name endings come before the declared type. So a TEXT parent_id is an id and an INTEGER one
    // an integer, while a name ending in _at is a timestamp whatever its type.
    if (rowid) return Form::rowid;
    const std::string declared = sqlUppercased(type);
    if (name.ends_with("_at")) return Form::timestamp;
    if (name == "id" || name.ends_with("_id")) return declared == "INTEGER" ? Form::integer : Form::id;
    if (name.ends_with("_date")) return Form::day;
    if (name.ends_with("_time")) return Form::clock;
    if (name.ends_with("_json")) return Form::json;
    if (name.ends_with("_hex")) return Form::colour;
    if (name.starts_with("is_") || name == "dirty_local") return Form::flag;
    if (declared == "INTEGER") return Form::integer;
    if (declared == "TEXT") return Form::text;
    return Form::any;
}

// The values each CHECK (column IN ('a', 'b')) of a CREATE TABLE statement allows, by column.
std::vector<std::pair<std::string, std::vector<std::string>>> allowedValues(const std::string& sql) {
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    // Matches one spelling only, upper case with single spaces: CHECK (kind IN ('a', 'b')) gives
    // kind with a and b. A check written otherwise is not found, and its column then takes any
    // value of its form.
    static const std::regex check(R"(CHECK \((\w+) IN \(([^)]*)\)\))");
    static const std::regex literal(R"('([^']*)')");
    for (auto it = std::sregex_iterator(sql.begin(), sql.end(), check); it != std::sregex_iterator(); ++it) {
        std::vector<std::string> values;
        const std::string list = (*it)[2];
        for (auto v = std::sregex_iterator(list.begin(), list.end(), literal); v != std::sregex_iterator(); ++v)
            values.push_back((*v)[1]);
        found.emplace_back((*it)[1], std::move(values));
    }
    return found;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "2026-01-02" at the start of `text`.
bool startsWithDay(std::string_view text) {
    // The length is tested first, as the indexing below relies on it. Only digits and dashes are
    // looked at, so 2026-99-99 passes too.
    return text.size() >= 10 && isDigit(text[0]) && isDigit(text[1]) && isDigit(text[2]) && isDigit(text[3]) &&
           text[4] == '-' && isDigit(text[5]) && isDigit(text[6]) && text[7] == '-' && isDigit(text[8]) &&
           isDigit(text[9]);
}

bool textFits(Form form, std::string_view text, bool nonEmpty) {
    switch (form) {
    case Form::id:
        if (text.size() > 256 || (nonEmpty && text.empty())) return false;
        // Without the cast, the bytes of a non-ASCII UTF-8 letter would be negative where char is
        // signed, and would count as control characters.
        return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    case Form::timestamp:
        // Only the start is tested, so a bare day passes here as well; Form::day wants exactly
        // those ten characters.
        return startsWithDay(text);
    case Form::day:
        return text.size() == 10 && startsWithDay(text);
    case Form::clock:
        // The hour needs two digits: 09:30 passes, 9:30 does not.
        return text.size() >= 4 && isDigit(text[0]) && isDigit(text[1]) && text[2] == ':';
    case Form::json:
        return !text.empty() && (text[0] == '[' || text[0] == '{');
    case Form::colour:
        return !text.empty() && text[0] == '#';
    default:
        return true;
    }
}

bool isTextForm(Form form) {
    return form == Form::text || form == Form::id || form == Form::timestamp || form == Form::day ||
           form == Form::clock || form == Form::json || form == Form::colour;
}

} // namespace

bool TableShape::fits(const FileRecord& record) const {
    const int count = record.fieldCount();
    // An index entry has all its fields, so its count must match exactly. A table row may be
    // shorter: with 12 columns, two of them added later at the end, 10 to 12 fields pass.
    if (!index.empty() ? count != static_cast<int>(columns.size())
                       : count < fewestFields || count > static_cast<int>(columns.size()))
        return false;
    for (int i = 0; i < count; ++i) {
        const Column& column = columns[static_cast<std::size_t>(i)];
        const FileRecord::Kind kind = record.kind(i);
        // Must come before the null test below: declaredColumns marks a table's only key as not
        // null, yet SQLite stores null in the field of a row id column, so each such row would be
        // refused there.
        if (column.form == Form::rowid) {
            if (kind != FileRecord::Kind::null) return false;
            continue;
        }
        if (kind == FileRecord::Kind::null) {
            if (column.notNull) return false;
            continue;
        }
        if (column.form == Form::any) continue;
        if (column.form == Form::integer || column.form == Form::flag) {
            if (kind != FileRecord::Kind::integer) return false;
            // A flag whose value is not at hand passes on its integer type alone.
            if (column.form == Form::flag && record.loaded(i) && record.integer(i) != 0 && record.integer(i) != 1)
                return false;
            continue;
        }
        if (kind != FileRecord::Kind::text || !isTextForm(column.form)) return false;
        // From here on the text itself is read, so a field that is not loaded has to be accepted
        // by its type.
        if (!record.loaded(i)) continue;
        const std::string_view text = record.bytes(i);
        if (!column.allowed.empty() &&
            std::find(column.allowed.begin(), column.allowed.end(), text) == column.allowed.end())
            return false;
        // A key names a row: never empty where the app requires it, that is unless its default is
        // the empty text.
        const bool nonEmpty = column.notNull && !column.emptyByDefault &&
                              (column.name == "id" || column.name.ends_with("_id"));
        if (!textFits(column.form, text, nonEmpty)) return false;
    }
    return true;
}

int TableShape::columnOf(const std::string& name) const {
    // SQL names match in any ASCII case.
    const std::string wanted = sqlUppercased(name);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (sqlUppercased(columns[i].name) == wanted) return static_cast<int>(i);
    return -1;
}

TableShape TableShape::withColumns(const TableShape& known, const std::vector<std::string>& names,
                                   const std::string& rowidColumn) {
    // Starts by expecting as many fields as there are names; shorter rows fit only if fewestFields
    // is lowered afterwards.
    TableShape shape{known.table, known.index, {}, static_cast<int>(names.size())};
    for (const std::string& name : names) {
        const int at = known.columnOf(name);
        // A known column keeps its own name, however the file spells it.
        Column column = at >= 0 ? known.columns[static_cast<std::size_t>(at)] : Column{name, Form::any, false, {}, false};
        const bool rowid = !rowidColumn.empty() && sqlUppercased(name) == sqlUppercased(rowidColumn);
        // The row id is a matter of the layout, not of the column: one that is the row id in the
        // known shape but not here has its number stored in the record, so it is read as a plain
        // integer.
        column.form = rowid ? Form::rowid : column.form == Form::rowid ? Form::integer : column.form;
        shape.columns.push_back(std::move(column));
    }
    return shape;
}

std::vector<TableShape::Declared> TableShape::declaredColumns(sqlite3* db, const std::string& table) {
    // dflt_value is the default as SQL source, so an empty text default shows up as two quote
    // characters, which is what the six quotes spell. The inner count gives the number of key
    // columns on every row.
    const Statement info = prepare(db, "SELECT name, type, \"notnull\", pk, "
                                       "(SELECT COUNT(*) FROM pragma_table_info(?1) WHERE pk > 0), "
                                       "dflt_value IS '''''' FROM pragma_table_info(?1) ORDER BY cid");
    sqlite3_bind_text(info.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<Declared> columns;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        Declared column{textAt(info.get(), 0), textAt(info.get(), 1), sqlite3_column_int(info.get(), 2) != 0, false,
                        false};
        // pk is the column's place in the key, from 1. In a key of two columns the first also has
        // pk 1, but the count is 2, so neither is the only key.
        const bool onlyKey = sqlite3_column_int(info.get(), 3) == 1 && sqlite3_column_int(info.get(), 4) == 1;
        column.rowid = onlyKey && sqlUppercased(column.type) == "INTEGER";
        // A table's only key names its record: SQLite takes none for it, but the app always gives
        // one, and a row without it is some other table's, such as the search index's copy, whose
        // rows lead with a null where their row id is.
        column.notNull = column.notNull || onlyKey;
        column.emptyByDefault = sqlite3_column_int(info.get(), 5) != 0;
        columns.push_back(std::move(column));
    }
    return columns;
}

std::vector<TableShape> TableShape::ofApp(sqlite3* fresh) {
    std::vector<TableShape> shapes;
    const Statement tables = prepare(fresh, "SELECT name, sql FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    std::vector<std::string> autoincrement;
    const auto addedLater = QuilletDatabase::columnsAddedLater();
    while (sqlite3_step(tables.get()) == SQLITE_ROW) {
        const std::string name = textAt(tables.get(), 0);
        const std::string sql = textAt(tables.get(), 1);
        // The search index's copy and SQLite's counters are skipped here too; their shapes are put
        // together by hand further down.
        if (tableNames::isMirror(name)) continue;
        // Gathered for the counter table's shape at the end, where these are the only names a row
        // may have.
        if (sqlUppercased(sql).find("AUTOINCREMENT") != std::string::npos) autoincrement.push_back(name);
        TableShape shape{name, {}, {}, 0};
        for (const Declared& column : declaredColumns(fresh, name))
            shape.columns.push_back(
                {column.name, formOf(column.name, column.type, column.rowid), column.notNull, {}, column.emptyByDefault});
        for (auto& [column, values] : allowedValues(sql))
            if (const int at = shape.columnOf(column); at >= 0)
                shape.columns[static_cast<std::size_t>(at)].allowed = std::move(values);
        // Counts back from the last column for as long as it is one added later: with columns a,
        // b, c, d, of which c and d were added, 4 falls to 2. A column that was there from the
        // start ends the count, since a short record lacks fields only at its end.
        shape.fewestFields = static_cast<int>(shape.columns.size());
        // Columns a file of this layout got at its end since: rows written before hold fewer fields.
        for (const auto& [table, added] : addedLater)
            while (table == name && shape.fewestFields > 0 &&
                   std::find(added.begin(), added.end(),
                             shape.columns[static_cast<std::size_t>(shape.fewestFields - 1)].name) != added.end())
                --shape.fewestFields;
        shapes.push_back(shape);

        // Files made earlier got some columns at the end, and keep rows written before them.
        for (const auto& [table, added] : addedLater) {
            if (table != name) continue;
            // The order an earlier file has: first the columns it was made with, then the added
            // ones in the order they came. If the file made now has id, note, title and note was
            // added, this gives id, title, note with at least 2 fields.
            TableShape earlier{name, {}, {}, 0};
            for (const Column& column : shape.columns)
                if (std::find(added.begin(), added.end(), column.name) == added.end())
                    earlier.columns.push_back(column);
            earlier.fewestFields = static_cast<int>(earlier.columns.size());
            // Relies on each added name being a column of the fresh table, as columnOf's -1 is not
            // tested for.
            for (const std::string& column : added)
                earlier.columns.push_back(shape.columns[static_cast<std::size_t>(shape.columnOf(column))]);
            // Columns only ever added at the end lay the rows out as the file made now does.
            const bool same = std::equal(earlier.columns.begin(), earlier.columns.end(), shape.columns.begin(),
                                         shape.columns.end(),
                                         [](const Column& a, const Column& b) { return a.name == b.name; });
            // The same order needs no second shape, as the lowered fewestFields above already lets
            // its short rows in.
            if (!same) shapes.push_back(std::move(earlier));
        }
    }

    const auto items = std::find_if(shapes.begin(), shapes.end(), [](const TableShape& s) { return s.table == "items"; });
    if (items != shapes.end()) {
        // A copy, because the push_back calls below may move the vector's storage and leave the
        // iterator dangling.
        const TableShape itemShape = *items;
        // The search index's copy of each live item: its id, title, text and body.
        TableShape copy{tableNames::indexCopy, {}, {{"id", Form::rowid, false, {}}}, 5};
        for (const char* column : {"id", "title", "raw_text", "body_md"}) {
            Column taken = itemShape.columns[static_cast<std::size_t>(itemShape.columnOf(column))];
            // The row id column is already in place, so the size is 1 at the first pass and the
            // names run from c0 to c3.
            taken.name = "c" + std::to_string(copy.columns.size() - 1);
            // Only the id is required; the three texts may be null in this copy even where the
            // items table forbids it.
            taken.notNull = taken.form == Form::id;
            copy.columns.push_back(std::move(taken));
        }
        shapes.push_back(std::move(copy));

        TableShape states{"items", tableNames::itemStates, {}, 0};
        const Statement info = prepare(fresh, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
        sqlite3_bind_text(info.get(), 1, tableNames::itemStates, -1, SQLITE_STATIC);
        // The entry's fields follow the index's own column order, which seqno gives. If the file
        // has no such index there are no rows, and no shape is added.
        while (sqlite3_step(info.get()) == SQLITE_ROW)
            if (const int at = itemShape.columnOf(textAt(info.get(), 0)); at >= 0)
                states.columns.push_back(itemShape.columns[static_cast<std::size_t>(at)]);
        if (!states.columns.empty()) {
            // In an index entry the row id is a real integer stored as the last field, so it takes
            // the integer form; Form::rowid would demand a null.
            states.columns.push_back({"rowid", Form::integer, true, {}, false});
            states.fewestFields = static_cast<int>(states.columns.size());
            shapes.push_back(std::move(states));
        }
    }

    // The allowed names keep this shape from claiming other records that happen to hold a text and
    // an integer.
    shapes.push_back(TableShape{tableNames::sequences,
                                {},
                                {{"name", Form::text, true, autoincrement}, {"seq", Form::integer, true, {}}},
                                2});
    return shapes;
}

} // namespace quillet
