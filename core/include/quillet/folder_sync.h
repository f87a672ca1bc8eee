#pragma once

// A new name in a folder (a file renamed into place, a link) reaches the disk only with the
// folder's own entries: POSIX gives no order between a rename and a later sync of another file,
// and file systems that log per file may keep that sync and lose the rename.

#include <filesystem>

namespace quillet {

// Puts the entries of `folder` on disk; false when the folder cannot be opened or synced, errno
// then telling why.
bool syncFolder(const std::filesystem::path& folder);

} // namespace quillet
