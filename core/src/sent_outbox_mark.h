#pragma once

// The outbox ids a device may have sent, kept in a small file beside its database. A database
// put back to an older copy (a restored backup) would give those ids out again for new changes,
// and a Host PC that remembers them answers each new change with an old one's acknowledgement:
// the new change is dropped as if it had arrived. The mark outlives such a copy, so the ids go on
// past it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillet {

class SentOutboxMark {
public:
    // The mark of the database at `databasePath`.
    explicit SentOutboxMark(const std::filesystem::path& databasePath);

    const std::filesystem::path& file() const { return file_; }
    // The highest id `deviceId` may have sent; 0 when the mark names no such device or cannot be read.
    std::int64_t upTo(const std::string& deviceId) const;
    // Records that `deviceId` may send ids up to `upTo`; true once that is on disk.
    bool raise(const std::string& deviceId, std::int64_t upTo) const;
    // The waiting changes of `deviceId` that a sync dropped unsent, by outbox id: a copy of the
    // file put back from before that sync holds them again, and sent now they would go after
    // later changes the Host PC took.
    std::vector<std::int64_t> dropped(const std::string& deviceId) const;
    // Records `ids` as dropped unsent, the ids kept given out past them; true once on disk.
    bool keepDropped(const std::string& deviceId, const std::vector<std::int64_t>& ids) const;

private:
    struct Device {
        std::string id;
        std::int64_t upTo = 0;
        std::vector<std::int64_t> dropped;
    };
    // The devices the mark names, oldest first; empty when the file is missing or not a mark.
    std::vector<Device> read() const;
    // Applies `change` to the device's entry (a new one where the mark names none) and writes the mark.
    bool update(const std::string& deviceId, const std::function<void(Device&)>& change) const;
    bool write(std::vector<Device> devices) const;

    std::filesystem::path file_;
};

} // namespace quillet
