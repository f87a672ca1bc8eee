#pragma once

#include <cerrno>
#include <sqlite3.h>

#include "damaged_file_code.h"
#include "quillet/database_error.h"

namespace quillet {

// Why the call on `db` that gave `rc` failed. SQLite names a full disk only where it checks for
// one (SQLITE_FULL); a write, or the sizing of the shared memory beside a file in write-ahead-log
// mode, that the system refused for want of room comes as a plain I/O error whose errno tells:
// ENOSPC for a full disk, EFBIG for a file size limit, both no room to write. The errno is only
// read for the I/O codes: it stays from the last call of the system that failed.
inline QuilletDatabaseError::Cause failureCause(sqlite3* db, int rc) {
    using Cause = QuilletDatabaseError::Cause;
    if (isDamagedFileCode(rc)) return Cause::fileDamaged;
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL) return Cause::diskFull;
    if (db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)) {
        const int error = sqlite3_system_errno(db);
        if (error == ENOSPC || error == EFBIG) return Cause::diskFull;
    }
    return Cause::unknown;
}

} // namespace quillet
