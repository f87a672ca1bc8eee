#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quillet/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quillet {

// Reads what can still be read of a damaged database file, over a read-only connection. A read that
// meets a damaged page stops there with SQLite's corrupt error; the reader goes on past it instead
// of giving up the rest of the table. Any other failure (I/O, memory) throws QuilletDatabaseError.
class DamagedTableReader {
public:
    using Row = std::vector<SQLValue>;
    using OnRow = std::function<void(const Row&)>;

    struct Outcome {
        std::int64_t rows = 0;
        // A damaged page was met: rows on it, or only reachable through it, were not read.
        bool damageMet = false;
    };

    explicit DamagedTableReader(sqlite3* db) : db_(db) {}

    // The rows of the rowid table `table`, its `columns` in that order, handed over in rowid order.
    // Past a damaged page the table is read again from its end backwards, and the rowids between
    // are probed one at a time, each probe that lands on a readable page reading on from there; so
    // every page that can be reached from the table's root gives its rows. Where the end cannot
    // be read either, probing stops after a long run of rowids with no row.
    Outcome readTable(const std::string& table, const std::vector<std::string>& columns, const OnRow& onRow);

    // The rows of `select`, and when it meets a damaged page, those of `selectBackwards` (the
    // same rows in the opposite order) up to one: both ends of an ordered read, such as an index's.
    // A row may then come twice.
    Outcome readBothEnds(const std::string& select, const std::string& selectBackwards, const OnRow& onRow);

private:
    enum class StepEnd { done, damaged };
    using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

    // `sql` prepared; null when the schema it needs is on a damaged page.
    Statement prepare(const std::string& sql);
    // Runs `statement` (null: damaged) afresh with `bounds` bound to its parameters, handing each
    // row to `onRow` and counting it in `rows`; whether it ran to its end or stopped at damage.
    StepEnd run(sqlite3_stmt* statement, const std::vector<std::int64_t>& bounds, const OnRow& onRow,
                std::int64_t& rows);

    sqlite3* db_;
};

} // namespace quillet
