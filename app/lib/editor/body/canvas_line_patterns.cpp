/*
 * Holds one regular expression source per line pattern and serves the compiled forms by Id. The
 * first call of pattern compiles the whole table, not just the entry asked for, so a bad source
 * aborts there whichever pattern was wanted; later calls only index the array.
 */
#include "editor/body/canvas_line_patterns.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quillet::app {

namespace {

struct Source {
    const char16_t* text;
    uint32_t flags;
};

// Indexed by CanvasLinePatterns::Id, so the rows must stay in the enum's order: a swapped pair
// still compiles but returns the wrong pattern.
constexpr std::array<Source, CanvasLinePatterns::count> sources{{
    {u"^\\s*(?:---+|───+|\\*\\*\\*+)\\s*$", 0},
    {u"^(#\\s+)(.*)$", 0},
    {u"^(##\\s+)(.*)$", 0},
    {u"^(###\\s+)(.*)$", 0},
    {u"^(>\\s?)(.*)$", 0},
    {u"^(\\s*☑\\s+)(.*)$", 0},
    {u"^(\\s*☐\\s+)(.*)$", 0},
    {u"^(\\s*[•\\-\\*]\\s+)", 0},
    {u"^(\\s*\\d+\\.\\s+)", 0},
    {u"(\\*\\*)([^\\*\\n\\uFFFC]+?)(\\*\\*)", 0},
    {u"(?<!\\*)(\\*)([^\\*\\n\\uFFFC]+?)(\\*)(?!\\*)", 0},
    {u"(~~)([^~\\n\\uFFFC]+?)(~~)", 0},
    {u"(`)([^`\\n\\uFFFC]+?)(`)", 0},
    {u"(https?://[^\\s<>\\[\\]()\\\"\\uFFFC]+)", 0},
    {u"(?:^|\\s)([A-Za-z0-9_\\-\\.]{1,80}\\.(?:md|txt|csv))$", UREGEX_CASE_INSENSITIVE},
}};

std::unique_ptr<icu::RegexPattern> compile(const Source& source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString(source.text), source.flags, where, status));
    if (U_FAILURE(status) || !pattern) {
        std::fprintf(stderr, "canvas line pattern does not compile (%s at offset %d)\n", u_errorName(status),
                     static_cast<int>(where.offset));
        std::abort();
    }
    return pattern;
}

} // namespace

const icu::RegexPattern& CanvasLinePatterns::pattern(Id id) {
    // The initialisation of a function-local static runs once, even when several threads make the
    // first call together.
    static const auto compiled = [] {
        std::array<std::unique_ptr<icu::RegexPattern>, count> out;
        for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = compile(sources[static_cast<std::size_t>(i)]);
        return out;
    }();
    return *compiled[static_cast<std::size_t>(id)];
}

} // namespace quillet::app
