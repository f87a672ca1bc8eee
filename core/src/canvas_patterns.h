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

// Any token; groups 1-2 file (id, name), 3-4 tag (command, arg), 5-6 goal (id, title),
// 7-8 location (label, target), 9-10 person (id, name).
const icu::RegexPattern& tokenRegex();
// Location token alone: 1 label, 2 optional target.
const icu::RegexPattern& locTokenRegex();
// Person token alone: 1 id, 2 name.
const icu::RegexPattern& personTokenRegex();

// Compiles a fixed pattern; a pattern that does not compile is a programming error (throws).
std::unique_ptr<icu::RegexPattern> compile(const char* pattern, uint32_t flags = 0);

icu::UnicodeString unicode(std::string_view utf8);
std::string utf8(const icu::UnicodeString& text);
// Text of group `n` of the current match; "" when the group took no part.
std::string group(const icu::RegexMatcher& matcher, int32_t n);
bool groupMatched(const icu::RegexMatcher& matcher, int32_t n);

} // namespace quillet::canvas_patterns
