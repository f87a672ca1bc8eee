#pragma once

#include <unicode/regex.h>

namespace quillet::app {

// The editor's line patterns in ICU syntax, each compiled once on first use and shared; every
// user makes its own matcher. A pattern matches one line without its line break, so "^" and "$"
// are that line's ends; "\n" and "\uFFFC" in them keep spans off line breaks and tokens.
struct CanvasLinePatterns {
    CanvasLinePatterns() = delete;

    enum Id {
        divider,
        h1,
        h2,
        h3,
        quote,
        checkDone,
        checkOpen,
        bullet,
        numbered,
        bold,
        italic,
        strike,
        code,
        url,
        directFile, // a typed inline file name at the end of a line; case-insensitive
        count
    };

    // Aborts the program when a pattern does not compile (a programming error).
    static const icu::RegexPattern& pattern(Id id);
};

} // namespace quillet::app
