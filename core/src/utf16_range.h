#pragma once

#include <cstddef>

namespace quillet {

// A run of UTF-16 code units: where it starts and how many units it covers.
struct Utf16Range {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

} // namespace quillet
