#include "atomic_file_writer.h"

#include "quillet/folder_sync.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target) : target_(target) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    temporary_ = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(temporary_.data());
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    fd_ = -1;
}

bool AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            discard();
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) return false;
    // mkstemp makes the file private to the owner; a cache file gets the usual permissions.
    bool done = ::fchmod(fd_, 0644) == 0 && ::fsync(fd_) == 0;
    done = (::close(fd_) == 0) && done;
    fd_ = -1;
    done = done && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!done) {
        ::unlink(temporary_.c_str());
        return false;
    }
    // The new name is on disk before anything that names the file is: a record naming the bytes
    // must never outlive a rename a power cut took back.
    return syncFolder(target_.parent_path());
}

} // namespace quillet
