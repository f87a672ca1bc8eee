/*
 * Wraps ICU's regex calls, which report errors through a status argument, in functions that return
 * plain values. A fixed pattern that fails to compile ends the process, while a Matcher turns
 * failures into no match, no group or the unchanged input. Offsets are UTF-16 units of the
 * matcher's own copy of the text, and group cuts its result from that copy.
 */
#include "icu_regex.h"

#include "icu_string.h"

#include <cstdio>
#include <cstdlib>

namespace quillet::icu_regex {

namespace {

std::unique_ptr<icu::RegexPattern> compileOrAbort(const icu::UnicodeString& pattern, uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, flags, where, status));
    if (U_SUCCESS(status) && compiled) return compiled;
    const std::string text = icu_string::toUtf8(pattern);
    if (where.line > 1) {
        std::fprintf(stderr, "fixed pattern does not compile: \"%s\": %s at line %d, offset %d\n",
                     text.c_str(), u_errorName(status), static_cast<int>(where.line),
                     static_cast<int>(where.offset));
    } else {
        std::fprintf(stderr, "fixed pattern does not compile: \"%s\": %s at offset %d\n", text.c_str(),
                     u_errorName(status), static_cast<int>(where.offset));
    }
    std::abort();
}

} // namespace

std::unique_ptr<icu::RegexPattern> compileFixed(std::u16string_view pattern, uint32_t flags) {
    return compileOrAbort(icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())), flags);
}

std::unique_ptr<icu::RegexPattern> compileFixed(std::string_view utf8Pattern, uint32_t flags) {
    return compileOrAbort(icu_string::fromUtf8(utf8Pattern), flags);
}

// The matcher is made from input_, not from the parameter, because ICU refers to the string for as
// long as it matches. input_ is declared first, so it is also destroyed last.
Matcher::Matcher(const icu::RegexPattern& pattern, icu::UnicodeString input) : input_(std::move(input)) {
    UErrorCode status = U_ZERO_ERROR;
    matcher_.reset(pattern.matcher(input_, status));
    if (U_FAILURE(status)) matcher_.reset();
}

Matcher::~Matcher() = default;

bool Matcher::find() {
    if (!matcher_) return false;
    UErrorCode status = U_ZERO_ERROR;
    return matcher_->find(status) && U_SUCCESS(status);
}

// Call only after find() returned true; the ICU status isn't examined here.
Span Matcher::span() const {
    if (!matcher_) return {};
    UErrorCode status = U_ZERO_ERROR;
    return {static_cast<std::size_t>(matcher_->start(status)),
            static_cast<std::size_t>(matcher_->end(status))};
}

std::optional<Span> Matcher::groupSpan(int32_t group) const {
    if (!matcher_) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = matcher_->start(group, status);
    const int32_t end = matcher_->end(group, status);
    // ICU reports a start of -1 for a group that took no part in the match.
    if (U_FAILURE(status) || start < 0) return std::nullopt;
    return Span{static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

std::string Matcher::group(int32_t group) const {
    const std::optional<Span> at = groupSpan(group);
    if (!at) return {};
    // The temporary substring shares the characters of input_, so the text is copied only once, in
    // the conversion.
    return icu_string::toUtf8(
        input_.tempSubStringBetween(static_cast<int32_t>(at->first), static_cast<int32_t>(at->second)));
}

int32_t Matcher::groupCount() const {
    return matcher_ ? matcher_->groupCount() : 0;
}

// ICU reads "$1" and backslashes in the replacement as syntax. The replacement starts from the
// beginning of the input, whatever find() had reached.
icu::UnicodeString Matcher::replaceAll(const icu::UnicodeString& replacement) {
    if (!matcher_) return input_;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString replaced = matcher_->replaceAll(replacement, status);
    return U_SUCCESS(status) ? replaced : input_;
}

} // namespace quillet::icu_regex
