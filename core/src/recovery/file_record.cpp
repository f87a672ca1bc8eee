/*
 * Turns the bytes of one SQLite record into typed fields without copying any values. Parsing walks
 * the header's serial types once, giving each field an offset and length, and the accessors then
 * decode straight from the caller's buffer. That buffer must therefore outlive the record and any
 * view taken from it. Field numbers are not range-checked.
 */
#include "file_record.h"

#include <bit>
#include <cstring>

#include "btree_page.h"

namespace quillet {

namespace {

// A value's length in bytes for its serial type; none for the two types SQLite reserves.
std::optional<std::uint64_t> valueSize(std::uint64_t type) {
    static constexpr std::uint64_t fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10) return fixed[type];
    if (type < 12) return std::nullopt;
    // From 12 on, even types are blobs and odd ones texts: 18 and 19 both give 3 bytes.
    return (type - 12) / 2;
}

} // namespace

std::optional<FileRecord> FileRecord::parse(const std::uint8_t* bytes, std::size_t available,
                                            std::uint64_t size) {
    if (available > size) available = static_cast<std::size_t>(size);
    const std::uint8_t* at = bytes;
    const std::uint8_t* end = bytes + available;
    const auto headerSize = readVarint(at, end);
    // The header must be wholly at hand, though the values after it need not be.
    if (!headerSize || *headerSize < 1 || *headerSize > available) return std::nullopt;
    const std::uint8_t* headerEnd = bytes + *headerSize;
    FileRecord record;
    record.data_ = bytes;
    record.available_ = available;
    std::uint64_t offset = *headerSize;
    while (at < headerEnd) {
        const auto type = readVarint(at, headerEnd);
        if (!type) return std::nullopt;
        const auto length = valueSize(*type);
        // The offset never exceeds the size, so the subtraction cannot wrap, while adding a huge
        // damaged length to the offset could.
        if (!length || *length > size - offset) return std::nullopt;
        record.fields_.push_back({*type, offset, *length});
        offset += *length;
    }
    if (at != headerEnd || offset != size) return std::nullopt;
    return record;
}

FileRecord::Kind FileRecord::kind(int field) const {
    const std::uint64_t type = fields_[static_cast<std::size_t>(field)].type;
    if (type == 0) return Kind::null;
    if (type <= 6 || type == 8 || type == 9) return Kind::integer;
    if (type == 7) return Kind::real;
    return type % 2 ? Kind::text : Kind::blob;
}

bool FileRecord::loaded(int field) const {
    const Field& f = fields_[static_cast<std::size_t>(field)];
    // An empty value counts as loaded even where the available bytes end.
    return f.offset + f.size <= available_;
}

std::int64_t FileRecord::integer(int field) const {
    const Field& f = fields_[static_cast<std::size_t>(field)];
    // Types 8 and 9 store no bytes, so this must come before the first byte is looked at.
    if (f.type == 8) return 0;
    if (f.type == 9) return 1;
    const std::uint8_t* at = data_ + f.offset;
    // Big-endian two's complement, sign-extended from its first byte.
    std::uint64_t value = (at[0] & 0x80) ? ~std::uint64_t(0) : 0;
    // For FF FE the value starts as all ones and ends as -2.
    for (std::uint64_t i = 0; i < f.size; ++i)
        value = value << 8 | at[i];
    return static_cast<std::int64_t>(value);
}

double FileRecord::real(int field) const {
    const Field& f = fields_[static_cast<std::size_t>(field)];
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | data_[f.offset + static_cast<std::uint64_t>(i)];
    return std::bit_cast<double>(bits);
}

std::string_view FileRecord::bytes(int field) const {
    const Field& f = fields_[static_cast<std::size_t>(field)];
    return {reinterpret_cast<const char*>(data_ + f.offset), static_cast<std::size_t>(f.size)};
}

} // namespace quillet
