#pragma once

// The capture parser's word tables, fixed patterns and the steps that more than one of its source
// files (and its tests) use. Only the parser's own sources include this; the app sees just
// DeterministicLocalParser.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/regex.h>

#include "quillet/clock.h"
#include "quillet/enums.h"
#include "quillet/ids.h"
#include "quillet/parse_context.h"
#include "utf16_range.h"

namespace quillet {

class ParserSearchText;

struct ParserSteps {
    ParserSteps() = delete;

    // --- Vocabulary: constant tables in the order that decides which entry wins. ---
    static const std::vector<std::pair<std::string, int>>& monthMap();
    // The month of a lower-cased month word.
    static std::optional<int> monthNumber(std::string_view word);
    // Weekday 0 is Monday, 6 is Sunday.
    static const std::vector<std::pair<std::string, int>>& weekdayOrder();
    static const std::vector<std::string>& actionVerbs();
    static const std::vector<std::string>& waitingTokens();
    static const std::vector<std::string>& doneTokens();

    // --- Fixed patterns, compiled once and shared; each use needs its own RegexMatcher. ---
    static const icu::RegexPattern& naturalPersonRegex();
    static const icu::RegexPattern& explicitPersonRegex();
    static const icu::RegexPattern& explicitCategoryRegex();
    static const icu::RegexPattern& quoteSpanRegex();
    static const icu::RegexPattern& bang2Regex();
    static const icu::RegexPattern& bang1Regex();
    static const icu::RegexPattern& dayMonthRegex();
    static const icu::RegexPattern& tglRegex();
    static const icu::RegexPattern& jamRegex();
    static const icu::RegexPattern& standaloneHMRegex();
    static const icu::RegexPattern& multiSpaceRegex();
    static const icu::RegexPattern& unwrapQuotesRegex();
    static const icu::RegexPattern& trailingPrepRegex();

    // The first case-insensitive whole-word occurrence of `word` (trimmed) in `text`, in UTF-16
    // units; the boundary test looks only at ASCII letters, digits and "_".
    static std::optional<Utf16Range> wordBoundarySearch(std::string_view word, std::string_view text);

    struct DateMatch {
        Instant day = 0; // noon UTC of the day
        Utf16Range range;
    };
    struct TimeMatch {
        std::string time; // "HH:mm", or a day part's default as given
        Utf16Range range;
    };
    // Day-part word ("pagi", "siang", "sore", "malam") to time of day.
    using TimeDefaults = decltype(ParseContext::timeDefaults);

    static std::optional<DateMatch> extractDate(std::string_view text, Instant today,
                                                const QuilletIDs::YMD& todayYMD);
    static std::optional<DateMatch> extractDate(const ParserSearchText& text, Instant today,
                                                const QuilletIDs::YMD& todayYMD);
    static std::optional<TimeMatch> extractTime(std::string_view text, const TimeDefaults& timeDefaults);
    static std::optional<TimeMatch> extractTime(const ParserSearchText& text,
                                                const TimeDefaults& timeDefaults);

    // A task or note prefix at the start of `text` ("- ", "todo:", "> ", "catatan:" ...) and its
    // length in UTF-16 units.
    static std::optional<std::pair<ItemKind, std::size_t>> detectExplicitPrefix(std::string_view text);
    // `text` without the spans (start, end in UTF-16 units); overlapping and touching spans merge.
    static std::u16string removeSpans(std::u16string_view text,
                                      std::vector<std::pair<std::size_t, std::size_t>> spans);
    static bool startsWithActionVerb(std::string_view title);
};

} // namespace quillet
