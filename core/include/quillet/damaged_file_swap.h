#pragma once

#include <string>

#include "quillet/clock.h"

namespace quillet {

// Puts a recovered database file in the place of the damaged one. The damaged file and its -wal and
// -shm are kept, byte for byte, under a dated name beside it ("quillet-damaged-2026-01-31-0915.db"
// with its "-wal" and "-shm"), so that SQLite still pairs them; nothing of them is written or
// deleted.
class DamagedFileSwap {
public:
    DamagedFileSwap() = delete;

    // Moves the damaged file at `databasePath` aside, named by `clock`'s local time, and the file
    // at `recoveredPath` into its place; the damaged file's new path. The aside names are taken as
    // links first where the file system has them, so that at every step the damaged file's bytes
    // have a name, and the recovered file takes the old name in one rename: a start in between finds
    // either the damaged file (without its log, which is kept aside) or the recovered one. Throws
    // std::filesystem::filesystem_error; the damaged file then keeps at least one of its names.
    static std::string putInPlace(const std::string& recoveredPath, const std::string& databasePath,
                                  const Clock& clock);
};

} // namespace quillet
