#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillet {

// A row or index entry as SQLite's record format lays it out: a header of serial types, then the
// values. Read over bytes that may hold only the record's start (a payload whose rest is on
// overflow pages): a value past them is known by its type alone.
class FileRecord {
public:
    enum class Kind { null, integer, real, text, blob };

    // The record `size` bytes long whose first `available` bytes are at `bytes`; none when its
    // header does not read, or its values do not add up to its size.
    static std::optional<FileRecord> parse(const std::uint8_t* bytes, std::size_t available, std::uint64_t size);

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Kind kind(int field) const;
    // The value's bytes are at hand.
    bool loaded(int field) const;
    // Preconditions: the kind matches and the value is loaded.
    std::int64_t integer(int field) const;
    double real(int field) const;
    // A text's or a blob's bytes.
    std::string_view bytes(int field) const;

private:
    struct Field {
        std::uint64_t type;
        std::uint64_t offset;
        std::uint64_t size;
    };

    const std::uint8_t* data_ = nullptr;
    std::size_t available_ = 0;
    std::vector<Field> fields_;
};

} // namespace quillet
