#pragma once

// Files for the recovery's tests: a file in use with every kind of record, reading any file's rows
// without writing to it, and a recovery that cannot hold up the suite.

#include <optional>
#include <string>
#include <vector>

#include "quillet/clock.h"
#include "quillet/database_recovery_report.h"

namespace quillet::testing {

// 2026-01-01T00:00:00Z in Jakarta, stopped.
Clock testClock();

// Every row of `sql` on the file at `path`, each as its cells' texts ("NULL" for none), read
// without writing to it.
std::vector<std::vector<std::string>> rowsOf(const std::string& path, const std::string& sql);

// Runs `sql` on the file at `path` as another tool would; false when SQLite refuses it.
bool runSql(const std::string& path, const std::string& sql);

// The tables a recovery copies as they are: read whole, their rows come over with every column.
const std::vector<std::string>& copiedTables();

// The tallies and goal counts of the file at `path` are those a fresh count of its items and
// links gives.
void expectMirrorsCountedAnew(const std::string& path);

// A file in use: items of both kinds and every state, goals, people, links, subtasks, files, a
// renamed default category, changes waiting in the outbox, a Host PC set. Closed, so the file
// holds it all.
struct UsedFile {
    std::vector<std::string> itemIds;
    std::string deviceId;
};
UsedFile writeUsedFile(const std::string& path, int items);

// Copies the file at `live`, open, with its write-ahead log, to `copy`, as a crash leaves them.
void copyInUse(const std::string& live, const std::string& copy);

// The recovery of `path`, stopped when it has not ended within a minute: one that would go on for
// ever then fails the test instead of holding up the suite, and one that the stop does not end
// either ends the test's process.
DatabaseRecoveryReport recoverOrStop(const std::string& path, const std::string& recovered);
// The same, for one case of a table of them: none, with the test marked failed, where it throws or
// writes no file, so that the next case still runs.
std::optional<DatabaseRecoveryReport> recoverOneCase(const std::string& path, const std::string& recovered);

} // namespace quillet::testing
