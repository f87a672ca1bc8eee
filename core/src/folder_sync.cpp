/*
 * Flushes a folder's own entries to disk, so that a rename inside it lasts.
 */
#include "quillet/folder_sync.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace quillet {

bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // Saved because close may overwrite the errno of fsync.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace quillet
