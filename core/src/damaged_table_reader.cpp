#include "damaged_table_reader.h"

#include <limits>
#include <optional>

#include <sqlite3.h>

#include "damaged_file_code.h"
#include "failure_cause.h"
#include "sql_identifier.h"
#include "sql_step_row.h"

namespace quillet {

namespace {

constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
// Where the table's end cannot be read, probing goes this far past the last row found. The app's
// tables take rowids one after another, so a damaged page seldom spans more.
constexpr std::int64_t probeRun = std::int64_t(1) << 16;

} // namespace

DamagedTableReader::Statement DamagedTableReader::prepare(const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr);
    Statement statement(raw, sqlite3_finalize);
    if (rc == SQLITE_OK) return statement;
    if (isDamagedFileCode(rc)) return Statement(nullptr, sqlite3_finalize);
    throw QuilletDatabaseError::prepareFailed(sqlite3_errmsg(db_), failureCause(db_, rc));
}

DamagedTableReader::StepEnd DamagedTableReader::run(sqlite3_stmt* statement,
                                                    const std::vector<std::int64_t>& bounds,
                                                    const OnRow& onRow, std::int64_t& rows) {
    if (!statement) return StepEnd::damaged;
    sqlite3_reset(statement);
    for (std::size_t i = 0; i < bounds.size(); ++i)
        sqlite3_bind_int64(statement, static_cast<int>(i) + 1, bounds[i]);
    const SQLStepRow stepRow(statement);
    Row row;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const int count = stepRow.columnCount();
        row.clear();
        for (int i = 0; i < count; ++i)
            row.push_back(stepRow.value(i));
        ++rows;
        onRow(row);
    }
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE) return StepEnd::done;
    if (isDamagedFileCode(rc)) return StepEnd::damaged;
    throw QuilletDatabaseError::executeFailed(sqlite3_errmsg(db_), failureCause(db_, rc));
}

DamagedTableReader::Outcome DamagedTableReader::readTable(const std::string& table,
                                                          const std::vector<std::string>& columns,
                                                          const OnRow& onRow) {
    std::string list = "rowid";
    for (const std::string& column : columns)
        list += ", " + quotedIdentifier(column);
    const std::string from = "SELECT " + list + " FROM " + quotedIdentifier(table);
    const Statement forwards = prepare(from + " WHERE rowid >= ?1 AND rowid <= ?2 ORDER BY rowid");

    Outcome outcome;
    // The rowid of the last row handed over; rows go out in rowid order, without theirs.
    std::optional<std::int64_t> last;
    const OnRow handOver = [&](const Row& row) {
        last = row.front().intValue();
        onRow(Row(row.begin() + 1, row.end()));
    };
    std::int64_t counted = 0;
    if (run(forwards.get(), {lowest, highest}, handOver, counted) == StepEnd::done) {
        outcome.rows = counted;
        return outcome;
    }
    outcome.damageMet = true;
    // The table's schema cannot be read: none of it can.
    if (!forwards) return outcome;
    const std::int64_t stoppedAfter = last.value_or(0);

    // The table's end, read backwards down to the damage, held until the rows before it are out.
    std::vector<Row> tail;
    const Statement backwards = prepare(from + " WHERE rowid > ?1 ORDER BY rowid DESC");
    std::int64_t tailCount = 0;
    const bool tailToTheDamage =
        run(
            backwards.get(), {stoppedAfter}, [&](const Row& row) { tail.push_back(row); }, tailCount) ==
        StepEnd::damaged;
    std::optional<std::int64_t> tailStart;
    if (!tail.empty()) tailStart = tail.back().front().intValue();

    // The rowids between, one probe each: a probe that lands on a readable page reads on from it.
    if (tailToTheDamage && stoppedAfter != highest) {
        const std::int64_t end = tailStart ? *tailStart - 1 : highest;
        std::int64_t next = stoppedAfter + 1;
        std::int64_t lastFound = stoppedAfter;
        while (next <= end && (tailStart || next - lastFound <= probeRun)) {
            const auto before = last;
            if (run(forwards.get(), {next, end}, handOver, counted) == StepEnd::done) break;
            if (last != before) {
                lastFound = *last;
                next = *last;
            }
            if (next == highest) break;
            ++next;
        }
    }

    for (auto it = tail.rbegin(); it != tail.rend(); ++it)
        handOver(*it);
    outcome.rows = counted + static_cast<std::int64_t>(tail.size());
    return outcome;
}

DamagedTableReader::Outcome DamagedTableReader::readBothEnds(const std::string& select,
                                                             const std::string& selectBackwards,
                                                             const OnRow& onRow) {
    Outcome outcome;
    const Statement forwards = prepare(select);
    if (run(forwards.get(), {}, onRow, outcome.rows) == StepEnd::done) return outcome;
    outcome.damageMet = true;
    const Statement backwards = prepare(selectBackwards);
    run(backwards.get(), {}, onRow, outcome.rows);
    return outcome;
}

} // namespace quillet
