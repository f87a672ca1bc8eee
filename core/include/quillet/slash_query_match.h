#pragma once

#include <cstdint>
#include <string>

namespace quillet {

// A "/" or "@" trigger found before the caret, with what was typed after it.
struct SlashQueryMatch {
    // Text after the trigger up to the caret, lower-cased.
    std::string query;
    // UTF-16 offset of the trigger in the whole text.
    std::int64_t utf16Location = 0;
    // UTF-16 length from the trigger (included) to the caret.
    std::int64_t utf16Length = 0;

    struct Range {
        std::int64_t location = 0;
        std::int64_t length = 0;
        bool operator==(const Range&) const = default;
    };
    // The editor's text range covering trigger and query.
    Range nsRange() const { return {utf16Location, utf16Length}; }

    bool operator==(const SlashQueryMatch&) const = default;
};

} // namespace quillet
