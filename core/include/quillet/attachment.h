#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quillet {

// A file attached to an item (table `attachments`).
struct Attachment {
    std::string id{};
    std::string itemId{};
    std::string fileName{}; // name shown to the user
    std::string relPath{};  // "" when none
    std::string mimeType{};
    std::int64_t sizeBytes = 0;
    std::string sha256{};         // lower-case hex digest, "" when none was recorded
    std::string syncedSha256{};   // digest of the version the server is known to hold
    bool dirtyLocal = false;      // changed here since the last upload
    std::string minioKey{};       // key in the server's object store, "" until uploaded
    std::string localCachePath{}; // "" when none
    std::string createdAt{};
    std::string updatedAt{};
    std::int64_t serverSeq = 0;

    // Field by field; texts under canonical equivalence, lists element by element.
    friend bool operator==(const Attachment& a, const Attachment& b);
};

} // namespace quillet

template <> struct std::hash<quillet::Attachment> {
    std::size_t operator()(const quillet::Attachment& v) const;
};
