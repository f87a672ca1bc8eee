#pragma once

#include <sqlite3.h>

namespace quillet {

// True for SQLite's result codes of a file it found damaged: pages that do not read as a database's
// (corrupt), or a file that is no database at all. Extended codes count with their primary code.
inline bool isDamagedFileCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace quillet
