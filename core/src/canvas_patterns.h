#pragma once

// Regular expressions of the canvas markup, compiled once and shared read-only. Create one
// icu::RegexMatcher per use with pattern.matcher(text, status).

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillet::canvas_patterns {

// Compiles a fixed pattern; a pattern that does not compile is a programming error (throws).
std::unique_ptr<icu::RegexPattern> compile(const char* pattern, uint32_t flags = 0);

icu::UnicodeString unicode(std::string_view utf8);
std::string utf8(const icu::UnicodeString& text);
// Text of group `n` of the current match; "" when the group took no part.
std::string group(const icu::RegexMatcher& matcher, int32_t n);
bool groupMatched(const icu::RegexMatcher& matcher, int32_t n);

} // namespace quillet::canvas_patterns
