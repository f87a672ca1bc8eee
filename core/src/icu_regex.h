#pragma once

// ICU regular expressions for the patterns written into the core. Compile each once, in a
// function-local static (its initialisation is thread-safe), and only read it afterwards; a
// compiled pattern may be shared between threads as long as every use makes its own Matcher.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillet::icu_regex {

// A pattern that does not compile is a programming error: the pattern, ICU's error and where it
// stopped go to standard error, and the process aborts.
std::unique_ptr<icu::RegexPattern> compileFixed(std::u16string_view pattern, uint32_t flags = 0);
std::unique_ptr<icu::RegexPattern> compileFixed(std::string_view utf8Pattern, uint32_t flags = 0);

// Start and end of a match or group, in UTF-16 units.
using Span = std::pair<std::size_t, std::size_t>;

// One pattern run over a text that it keeps: ICU's matcher points into that text, so a Matcher is
// neither copied nor moved. A matcher ICU could not make finds nothing.
class Matcher {
public:
    Matcher(const icu::RegexPattern& pattern, icu::UnicodeString input);
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;
    ~Matcher();

    // The next match; false at the end or on an ICU error.
    bool find();
    // Of the current match.
    Span span() const;
    // Of group `group` of the current match; nothing when it took no part.
    std::optional<Span> groupSpan(int32_t group) const;
    // Group `group` of the current match as UTF-8; "" when it took no part.
    std::string group(int32_t group) const;
    int32_t groupCount() const;
    const icu::UnicodeString& input() const { return input_; }
    // The input with every match replaced; the input itself on an ICU error.
    icu::UnicodeString replaceAll(const icu::UnicodeString& replacement);

private:
    icu::UnicodeString input_;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

} // namespace quillet::icu_regex
