// Finding the day and the time of day that a captured line mentions.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "parser_search_text.h"
#include "quillet/deterministic_local_parser.h"
#include "quillet/ids.h"
#include "quillet/text.h"

namespace quillet {
namespace {

// Group `group` of the last match as a decimal number; `fallback` unless it is all ASCII digits.
std::int64_t groupNumber(const icu::RegexMatcher& matcher, int group, std::int64_t fallback) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = matcher.start(group, status);
    const int32_t end = matcher.end(group, status);
    if (U_FAILURE(status) || start < 0 || end <= start) return fallback;
    const icu::UnicodeString& input = matcher.input();
    std::int64_t value = 0;
    for (int32_t i = start; i < end; ++i) {
        const char16_t u = input.charAt(i);
        if (u < u'0' || u > u'9') return fallback;
        value = value * 10 + (u - u'0');
    }
    return value;
}

bool groupTookPart(const icu::RegexMatcher& matcher, int group) {
    UErrorCode status = U_ZERO_ERROR;
    return matcher.start(group, status) >= 0 && U_SUCCESS(status);
}

Utf16Range matchRange(const icu::RegexMatcher& matcher) {
    UErrorCode status = U_ZERO_ERROR;
    const auto start = static_cast<std::size_t>(matcher.start(status));
    const auto end = static_cast<std::size_t>(matcher.end(status));
    return Utf16Range{start, end - start};
}

std::string clockText(std::int64_t hour, std::int64_t minute) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(hour),
                  static_cast<long long>(minute));
    return buffer;
}

// The first match of `pattern` in `input`, or nothing.
std::unique_ptr<icu::RegexMatcher> firstMatch(const icu::RegexPattern& pattern,
                                              const icu::UnicodeString& input) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status) || !matcher || !matcher->find()) return nullptr;
    return matcher;
}

const char* const kRelativeDays[] = {"hari ini", "besok", "lusa", "minggu depan"};
const std::int64_t kRelativeOffsets[] = {0, 1, 2, 7};
const char* const kDayParts[] = {"pagi", "siang", "sore", "malam"};

} // namespace

std::optional<DeterministicLocalParser::DateMatch>
DeterministicLocalParser::extractDate(std::string_view text, Instant today, const QuilletIDs::YMD& todayYMD) {
    const ParserSearchText searchText(text::toUtf16(text));
    return extractDate(searchText, today, todayYMD);
}

std::optional<DeterministicLocalParser::DateMatch>
DeterministicLocalParser::extractDate(const ParserSearchText& text, Instant today,
                                      const QuilletIDs::YMD& todayYMD) {
    // 1-4: relative days.
    for (std::size_t i = 0; i < std::size(kRelativeDays); ++i) {
        if (auto range = text.findWord(std::string_view(kRelativeDays[i])))
            return DateMatch{QuilletIDs::addDays(kRelativeOffsets[i], today), *range};
    }

    const icu::UnicodeString input = text.unicode();
    // 5: a day and a month word; only the first such mention counts.
    // A month word begins with the first three letters of one of the keys.
    static const std::vector<std::u16string> monthHeads = [] {
        std::vector<std::u16string> heads;
        for (const auto& entry : monthMap()) {
            const std::u16string head = text::toUtf16(entry.first.substr(0, 3));
            if (std::find(heads.begin(), heads.end(), head) == heads.end()) heads.push_back(head);
        }
        return heads;
    }();
    if (text.hasDigitSpaceThen(monthHeads)) {
        if (auto m = firstMatch(dayMonthRegex(), input)) {
            UErrorCode status = U_ZERO_ERROR;
            std::string word;
            m->group(2, status).toUTF8String(word);
            const std::int64_t dayNumber = groupNumber(*m, 1, 0);
            if (const auto monthOfWord = monthNumber(text::lowercased(word))) {
                if (auto candidate = QuilletIDs::dateFromYMD(todayYMD.year, *monthOfWord, dayNumber)) {
                    // Two or more days in the past means the same day next year.
                    if (*candidate < QuilletIDs::addDays(-1, today)) {
                        if (auto next = QuilletIDs::dateFromYMD(todayYMD.year + 1, *monthOfWord, dayNumber))
                            candidate = next;
                    }
                    return DateMatch{*candidate, matchRange(*m)};
                }
            }
        }
    }

    // 6: "tgl 5", a day of this month, or of the next one when it has passed.
    if (text.mayHaveDigit() && (text.foldedContains(u"tgl") || text.foldedContains(u"tanggal"))) {
        if (auto m = firstMatch(tglRegex(), input)) {
            const std::int64_t dayNumber = groupNumber(*m, 1, 0);
            if (auto candidate = QuilletIDs::dateFromYMD(todayYMD.year, todayYMD.month, dayNumber)) {
                if (*candidate < today) {
                    const std::int64_t nextMonth = todayYMD.month == 12 ? 1 : todayYMD.month + 1;
                    const std::int64_t nextYear = todayYMD.month == 12 ? todayYMD.year + 1 : todayYMD.year;
                    if (auto next = QuilletIDs::dateFromYMD(nextYear, nextMonth, dayNumber)) candidate = next;
                }
                return DateMatch{*candidate, matchRange(*m)};
            }
        }
    }

    // 7: weekday names, in table order; the same weekday means one week on.
    for (const auto& [word, target] : weekdayOrder()) {
        if (auto range = text.findWord(std::string_view(word))) {
            const int weekday = static_cast<int>(QuilletIDs::pythonWeekday(today));
            int distance = (target - weekday + 7) % 7;
            if (distance == 0) distance = 7;
            return DateMatch{QuilletIDs::addDays(distance, today), *range};
        }
    }
    return std::nullopt;
}

std::optional<DeterministicLocalParser::TimeMatch>
DeterministicLocalParser::extractTime(std::string_view text, const TimeDefaults& timeDefaults) {
    const ParserSearchText searchText(text::toUtf16(text));
    return extractTime(searchText, timeDefaults);
}

std::optional<DeterministicLocalParser::TimeMatch>
DeterministicLocalParser::extractTime(const ParserSearchText& text, const TimeDefaults& timeDefaults) {
    const icu::UnicodeString input = text.unicode();
    // 1: "jam 9", "pukul 14.30"; only the first mention counts.
    if (text.mayHaveDigit() && (text.foldedContains(u"jam") || text.foldedContains(u"pukul"))) {
        if (auto m = firstMatch(jamRegex(), input)) {
            std::int64_t hour = groupNumber(*m, 1, -1);
            const std::int64_t minute = groupTookPart(*m, 2) ? groupNumber(*m, 2, 0) : 0;
            if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59) {
                const Utf16Range range = matchRange(*m);
                // "jam 3 sore" is 15:00; the day-part word stays in the text.
                UErrorCode status = U_ZERO_ERROR;
                std::unique_ptr<icu::RegexMatcher> after(afternoonAfterTimeRegex().matcher(input, status));
                if (U_SUCCESS(status) && after &&
                    after->lookingAt(static_cast<int64_t>(range.end()), status) && U_SUCCESS(status)) {
                    std::string word;
                    after->group(1, status).toUTF8String(word);
                    word = text::lowercased(word);
                    if ((word == "sore" && hour >= 1 && hour <= 11) ||
                        (word == "malam" && hour >= 6 && hour <= 11) ||
                        (word == "siang" && hour >= 1 && hour <= 4))
                        hour += 12;
                }
                return TimeMatch{clockText(hour, minute), range};
            }
        }
    }

    // 2: a bare clock time such as 16:45.
    if (text.hasUnit(u':')) {
        if (auto m = firstMatch(standaloneHMRegex(), input))
            return TimeMatch{clockText(groupNumber(*m, 1, 0), groupNumber(*m, 2, 0)), matchRange(*m)};
    }

    // 3: a day-part word gives its default time.
    for (const char* part : kDayParts) {
        if (auto range = text.findWord(std::string_view(part))) {
            const auto found = timeDefaults.find(part);
            return TimeMatch{found == timeDefaults.end() ? std::string("09:00") : found->second, *range};
        }
    }
    return std::nullopt;
}

} // namespace quillet
