#pragma once

#include <cstdint>

namespace quillet::byteOrder {

// Integers as SQLite's file format stores them: most significant byte first.
inline std::uint32_t bigEndian16(const std::uint8_t* at) {
    return std::uint32_t(at[0]) << 8 | at[1];
}

inline std::uint32_t bigEndian32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

// The write-ahead log's checksums may read their words least significant byte first.
inline std::uint32_t littleEndian32(const std::uint8_t* at) {
    return std::uint32_t(at[3]) << 24 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[1]) << 8 | at[0];
}

} // namespace quillet::byteOrder
