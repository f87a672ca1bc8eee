#pragma once

// Regular expressions of the canvas markup, compiled once and shared read-only. Create one
// icu::RegexMatcher per use with pattern.matcher(text, status).

#include <unicode/regex.h>

namespace quillet::canvas_patterns {

// Any token; groups 1-2 file (id, name), 3-4 tag (command, arg), 5-6 goal (id, title),
// 7-8 location (label, target), 9-10 person (id, name).
const icu::RegexPattern& tokenRegex();
// Location token alone: 1 label, 2 optional target.
const icu::RegexPattern& locTokenRegex();
// Person token alone: 1 id, 2 name.
const icu::RegexPattern& personTokenRegex();

} // namespace quillet::canvas_patterns
