#pragma once

// UTF-8 <-> ICU string conversions for the core's own ICU calls. Invalid UTF-8 becomes U+FFFD.

#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet::icu_string {

inline icu::UnicodeString fromUtf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace quillet::icu_string
