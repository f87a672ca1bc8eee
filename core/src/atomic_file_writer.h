#pragma once

// A file written piece by piece into a temporary file beside its target and moved over the target
// only when complete, so a reader sees the old file or the new one, never half of one.

#include <filesystem>
#include <string>
#include <string_view>

namespace quillet {

class AtomicFileWriter {
public:
    // Creates the temporary file; ok() tells whether that worked.
    explicit AtomicFileWriter(const std::filesystem::path& target);
    // Removes the temporary file unless commit() moved it over the target.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool ok() const { return fd_ >= 0; }
    // False when the bytes could not be written (the writer is then spent).
    bool write(std::string_view bytes);
    // Flushes the file to disk, moves it over the target and puts the folder's new entry on disk;
    // false on any failure (the target is then untouched and the temporary file removed, unless the
    // folder alone could not be synced: the target then holds the new bytes, maybe not yet on disk).
    bool commit();

private:
    void discard();

    std::filesystem::path target_;
    std::string temporary_;
    int fd_ = -1;
};

} // namespace quillet
