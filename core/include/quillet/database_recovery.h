#pragma once

#include <stdexcept>
#include <stop_token>
#include <string>

#include "quillet/clock.h"
#include "quillet/database_recovery_report.h"

namespace quillet {

// Makes a new database file out of what can still be read of a damaged one. The damaged file and
// its write-ahead log are never written, nor opened by SQLite: their pages are read through
// descriptors opened read-only and taken apart by SQLite's published file format, so that rows on
// every page that still reads come over, also where the header, the schema or the pages above them
// are damaged. An item whose row is lost comes back from the search index's copy of its title,
// text and body, as a version older than any the Host PC holds, so a later pull of its full record
// takes its place. What only mirrors the items (the search index, the tallies and goal counts, the
// people's name keys) is built anew from what came over. The pull starts again from the
// beginning; the device stays the same to the Host PC where the outbox's count of ids given out
// could be read, and is a new one where it could not. Waiting changes read whole are kept, and
// where the outbox took damage the file is marked so that its first sync compares it with the Host
// PC before it sends anything (QuilletRepository::finishRecheck).
class DatabaseRecovery {
public:
    // A recovery stopped on request: no file was left at the recovered path, nor its work folder.
    struct Stopped : std::runtime_error {
        Stopped() : std::runtime_error("the recovery was stopped") {}
    };

    DatabaseRecovery() = delete;

    // Reads `damagedPath` and writes the new file at `recoveredPath` (replacing one left there),
    // working in a folder beside it that is removed afterwards. When nothing could be read, no
    // file is written. `clock` stamps the new file's seed and items whose id holds no time.
    // Throws QuilletDatabaseError (a full disk, an I/O error) or std::filesystem::filesystem_error;
    // then no file is left at `recoveredPath` by this call.
    // A stop requested through `stop` ends it soon, with Stopped.
    static DatabaseRecoveryReport recover(const std::string& damagedPath, const std::string& recoveredPath,
                                          const Clock& clock, std::stop_token stop = {});
    // The folder a recovery into `recoveredPath` works in; one killed midway leaves it behind.
    static std::string workFolderFor(const std::string& recoveredPath);
    // Removes what a recovery into `recoveredPath` that was killed left behind; never throws.
    static void removeLeftWork(const std::string& recoveredPath);
};

} // namespace quillet
