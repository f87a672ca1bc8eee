/*
 * Wraps ICU regular expressions for callers that hold UTF-8: patterns and input are converted to
 * UTF-16 on the way in, and group text back on the way out.
 */
#include "canvas_patterns.h"

#include <stdexcept>

namespace quillet::canvas_patterns {

std::unique_ptr<icu::RegexPattern> compile(const char* pattern, uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled) throw std::logic_error(std::string("bad pattern: ") + pattern);
    return compiled;
}

icu::UnicodeString unicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU reports start -1 for a group that took no part. Use this to tell such a group from one that
// matched empty text, since group() gives "" for both.
bool groupMatched(const icu::RegexMatcher& matcher, int32_t n) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = matcher.start(n, status);
    return U_SUCCESS(status) && start >= 0;
}

std::string group(const icu::RegexMatcher& matcher, int32_t n) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = matcher.group(n, status);
    return U_SUCCESS(status) ? utf8(text) : std::string();
}

} // namespace quillet::canvas_patterns
