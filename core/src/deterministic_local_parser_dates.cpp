// Finding the day and the time of day that a captured line mentions.

#include <algorithm>
#include <cstdio>

#include <unicode/uchar.h>

#include "icu_regex.h"
#include "parser_search_text.h"
#include "parser_steps.h"
#include "quillet/ids.h"
#include "quillet/text.h"

namespace quillet {
namespace {

using icu_regex::Matcher;

// Group `group` of the last match as a decimal number; `fallback` unless it is all ASCII digits.
std::int64_t groupNumber(const Matcher& matcher, int group, std::int64_t fallback) {
    const auto span = matcher.groupSpan(group);
    if (!span || span->second <= span->first) return fallback;
    const icu::UnicodeString& input = matcher.input();
    std::int64_t value = 0;
    for (std::size_t i = span->first; i < span->second; ++i) {
        const char16_t u = input.charAt(static_cast<int32_t>(i));
        if (u < u'0' || u > u'9') return fallback;
        value = value * 10 + (u - u'0');
    }
    return value;
}

Utf16Range matchRange(const Matcher& matcher) {
    const auto [start, end] = matcher.span();
    return Utf16Range{start, end - start};
}

std::string clockText(std::int64_t hour, std::int64_t minute) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(hour),
                  static_cast<long long>(minute));
    return buffer;
}

const char* const kDayParts[] = {"pagi", "siang", "sore", "malam"};

// \s of the patterns: tab, line feed, form feed, carriage return or a Unicode separator.
bool isPatternSpace(char16_t u) {
    if (u == u'\t' || u == u'\n' || u == 0x0C || u == u'\r' || u == u' ') return true;
    if (u < 0x80) return false;
    const auto type = u_charType(u);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::size_t skipSpaces(std::u16string_view t, std::size_t pos) {
    while (pos < t.size() && isPatternSpace(t[pos]))
        ++pos;
    return pos;
}

std::size_t skipSpacesBack(std::u16string_view t, std::size_t pos) {
    while (pos > 0 && isPatternSpace(t[pos - 1]))
        --pos;
    return pos;
}

bool wordEdge(std::u16string_view t, std::size_t pos, bool before) {
    if (before) return pos == 0 || !ParserSearchText::isWordUnit(t[pos - 1]);
    return pos >= t.size() || !ParserSearchText::isWordUnit(t[pos]);
}

// The end of `word` (lower-case ASCII) when it stands at `pos` as a whole word, in any case.
std::optional<std::size_t> wordAt(std::u16string_view t, std::size_t pos, std::string_view word) {
    if (pos + word.size() > t.size() || !wordEdge(t, pos, true)) return std::nullopt;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (ParserSearchText::asciiLower(t[pos + k]) != static_cast<char16_t>(word[k])) return std::nullopt;
    if (!wordEdge(t, pos + word.size(), false)) return std::nullopt;
    return pos + word.size();
}

// The end of `word` when it follows `pos` after white space.
std::optional<std::size_t> wordAfter(std::u16string_view t, std::size_t pos, std::string_view word) {
    const std::size_t q = skipSpaces(t, pos);
    if (q == pos) return std::nullopt;
    return wordAt(t, q, word);
}

// The start of `word` when it stands before `pos` with white space between them.
std::optional<std::size_t> wordBefore(std::u16string_view t, std::size_t pos, std::string_view word) {
    const std::size_t q = skipSpacesBack(t, pos);
    if (q == pos || q < word.size()) return std::nullopt;
    if (!wordAt(t, q - word.size(), word)) return std::nullopt;
    return q - word.size();
}

// The first whole-word occurrence of an ASCII vocabulary word that `skip` does not turn down.
template <class Skip>
std::optional<Utf16Range> findWordUnless(const ParserSearchText& text, std::string_view word, Skip skip) {
    auto range = text.findWord(word);
    while (range && skip(*range))
        range = text.findAsciiWordFrom(word, range->end());
    return range;
}

// Words after which "minggu" counts weeks rather than naming Sunday.
bool countsWeeks(std::u16string_view t, Utf16Range minggu) {
    for (std::string_view next : {"lalu", "lagi", "ini", "kemarin"})
        if (wordAfter(t, minggu.end(), next)) return true;
    const std::size_t at = minggu.location;
    if (at >= 3 && t[at - 1] == u'-' && wordAt(t, at - 3, "se")) return true; // "se-minggu"
    const std::size_t q = skipSpacesBack(t, at);
    if (q == at) return false;
    std::size_t p = q;
    while (p > 0 && !isPatternSpace(t[p - 1]))
        --p;
    const std::u16string_view previous = t.substr(p, q - p);
    if (std::all_of(previous.begin(), previous.end(), [](char16_t u) { return u_isdigit(u); })) return true;
    static const char* const kWeekWords[] = {
        "setiap",  "tiap",    "selama", "per",   "dalam",    "satu",    "dua",
        "tiga",    "empat",   "lima",   "enam",  "tujuh",    "delapan", "sembilan",
        "sepuluh", "sebelas", "belas",  "puluh", "beberapa", "berapa",
    };
    for (const char* word : kWeekWords) {
        const std::string_view w(word);
        if (w.size() == previous.size() &&
            std::equal(w.begin(), w.end(), previous.begin(), [](char c, char16_t u) {
                return ParserSearchText::asciiLower(u) == static_cast<char16_t>(c);
            }))
            return true;
    }
    return false;
}

// A year from 1900 to 2100 in four ASCII digits after white space following `pos`, and its end.
std::optional<std::pair<std::int64_t, std::size_t>> yearAfter(std::u16string_view t, std::size_t pos) {
    const std::size_t y = skipSpaces(t, pos);
    if (y == pos || y + 4 > t.size() || !wordEdge(t, y + 4, false)) return std::nullopt;
    std::int64_t year = 0;
    for (std::size_t i = y; i < y + 4; ++i) {
        if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
        year = year * 10 + (t[i] - u'0');
    }
    if (year < 1900 || year > 2100) return std::nullopt;
    return std::pair{year, y + 4};
}

// A weekday word that looks back ("Rabu lalu", "Rabu kemarin").
bool pastWeekday(std::u16string_view t, Utf16Range weekday) {
    return wordAfter(t, weekday.end(), "lalu") || wordAfter(t, weekday.end(), "kemarin");
}

// A day-part word and the range it covers, with "nanti" before it and "ini" after it.
struct DayPartAt {
    std::string_view word;
    std::size_t start = 0;
    std::size_t end = 0;
};

DayPartAt widenDayPart(std::u16string_view t, std::string_view word, std::size_t start, std::size_t end) {
    if (const auto nanti = wordBefore(t, start, "nanti")) start = *nanti;
    if (const auto ini = wordAfter(t, end, "ini")) end = *ini;
    return DayPartAt{word, start, end};
}

std::optional<DayPartAt> dayPartAfter(std::u16string_view t, std::size_t pos) {
    for (std::string_view part : kDayParts) {
        if (const auto end = wordAfter(t, pos, part)) return widenDayPart(t, part, *end - part.size(), *end);
    }
    return std::nullopt;
}

std::optional<DayPartAt> dayPartBefore(std::u16string_view t, std::size_t pos) {
    for (std::string_view part : kDayParts) {
        if (const auto start = wordBefore(t, pos, part))
            return widenDayPart(t, part, *start, *start + part.size());
    }
    return std::nullopt;
}

// The hour that a day-part word next to a clock time means: "jam 3 sore" is 15:00, "jam 12 malam"
// midnight; "pagi" changes nothing.
std::int64_t qualifiedHour(std::int64_t hour, std::string_view part) {
    if (part == "sore" && hour >= 1 && hour <= 11) return hour + 12;
    if (part == "malam" && hour >= 6 && hour <= 11) return hour + 12;
    if (part == "malam" && hour == 12) return 0;
    if (part == "siang" && hour >= 1 && hour <= 4) return hour + 12;
    return hour;
}

// A clock time at `range`, qualified by an adjacent day-part word (after it, or before a "jam"
// time) whose range joins the time's.
ParserSteps::TimeMatch qualifiedTime(std::u16string_view t, std::int64_t hour, std::int64_t minute,
                                     Utf16Range range, bool partMayPrecede) {
    std::optional<DayPartAt> part = dayPartAfter(t, range.end());
    std::size_t start = range.location, end = range.end();
    if (part) {
        end = part->end;
    } else if (partMayPrecede && (part = dayPartBefore(t, range.location))) {
        start = part->start;
    }
    if (part) hour = qualifiedHour(hour, part->word);
    return {clockText(hour, minute), Utf16Range{start, end - start}};
}

} // namespace

std::optional<ParserSteps::DateMatch> ParserSteps::extractDate(std::string_view text, Instant today,
                                                               const QuilletIDs::YMD& todayYMD) {
    const ParserSearchText searchText(text::toUtf16(text));
    return extractDate(searchText, today, todayYMD);
}

std::optional<ParserSteps::DateMatch> ParserSteps::extractDate(const ParserSearchText& text, Instant today,
                                                               const QuilletIDs::YMD& todayYMD) {
    const std::u16string_view t = text.units();
    // 1-3: today, tomorrow, and the day after ("kemarin lusa" looks back, and gives no day).
    if (auto range = text.findWord(std::string_view("hari ini"))) return DateMatch{today, *range};
    if (auto range = text.findWord(std::string_view("besok")))
        return DateMatch{QuilletIDs::addDays(1, today), *range};
    if (auto range =
            findWordUnless(text, "lusa", [&](Utf16Range r) { return wordBefore(t, r.location, "kemarin"); }))
        return DateMatch{QuilletIDs::addDays(2, today), *range};
    // 4: next week; with a weekday just before it, that weekday of next week (weeks start on Monday).
    const bool mayHaveMinggu = text.foldedContains(u"minggu");
    if (mayHaveMinggu) {
        if (auto range = text.findWord(std::string_view("minggu depan"))) {
            for (const auto& [word, target] : weekdayOrder()) {
                if (const auto start = wordBefore(t, range->location, word)) {
                    const std::int64_t weekday = QuilletIDs::pythonWeekday(today);
                    return DateMatch{QuilletIDs::addDays(7 - weekday + target, today),
                                     Utf16Range{*start, range->end() - *start}};
                }
            }
            return DateMatch{QuilletIDs::addDays(7, today), *range};
        }
        // "2 minggu lagi": that many weeks on.
        std::size_t digitsStart = 0;
        std::int64_t weeks = 0;
        std::size_t lagiEnd = 0;
        auto weeksAhead = [&](Utf16Range r) {
            const auto lagi = wordAfter(t, r.end(), "lagi");
            const std::size_t q = skipSpacesBack(t, r.location);
            if (!lagi || q == r.location) return false;
            std::size_t p = q;
            while (p > 0 && q - p < 3 && t[p - 1] >= u'0' && t[p - 1] <= u'9')
                --p;
            if (p == q || q - p > 2 || !wordEdge(t, p, true)) return false;
            weeks = 0;
            for (std::size_t i = p; i < q; ++i)
                weeks = weeks * 10 + (t[i] - u'0');
            digitsStart = p;
            lagiEnd = *lagi;
            return true;
        };
        if (findWordUnless(text, "minggu", [&](Utf16Range r) { return !weeksAhead(r); }))
            return DateMatch{QuilletIDs::addDays(7 * weeks, today),
                             Utf16Range{digitsStart, lagiEnd - digitsStart}};
    }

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
        if (Matcher m(dayMonthRegex(), text.unicode()); m.find()) {
            const std::string word = m.group(2);
            const std::int64_t dayNumber = groupNumber(m, 1, 0);
            if (const auto monthOfWord = monthNumber(text::lowercased(word))) {
                // A four-digit year right after the month names the year itself.
                const Utf16Range range = matchRange(m);
                if (const auto year = yearAfter(t, range.end())) {
                    if (auto day = QuilletIDs::dateFromYMD(year->first, *monthOfWord, dayNumber))
                        return DateMatch{*day, Utf16Range{range.location, year->second - range.location}};
                } else if (auto candidate = QuilletIDs::dateFromYMD(todayYMD.year, *monthOfWord, dayNumber)) {
                    // Two or more days in the past means the same day next year.
                    if (*candidate < QuilletIDs::addDays(-1, today)) {
                        if (auto next = QuilletIDs::dateFromYMD(todayYMD.year + 1, *monthOfWord, dayNumber))
                            candidate = next;
                    }
                    return DateMatch{*candidate, matchRange(m)};
                }
            }
        }
    }

    // 6: "tgl 5", a day of this month, or of the next one when it has passed.
    if (text.mayHaveDigit() && (text.foldedContains(u"tgl") || text.foldedContains(u"tanggal"))) {
        if (Matcher m(tglRegex(), text.unicode()); m.find()) {
            const std::int64_t dayNumber = groupNumber(m, 1, 0);
            if (auto candidate = QuilletIDs::dateFromYMD(todayYMD.year, todayYMD.month, dayNumber)) {
                if (*candidate < today) {
                    const std::int64_t nextMonth = todayYMD.month == 12 ? 1 : todayYMD.month + 1;
                    const std::int64_t nextYear = todayYMD.month == 12 ? todayYMD.year + 1 : todayYMD.year;
                    if (auto next = QuilletIDs::dateFromYMD(nextYear, nextMonth, dayNumber)) candidate = next;
                }
                return DateMatch{*candidate, matchRange(m)};
            }
        }
    }

    // 7: weekday names, in table order; the same weekday means one week on.
    // "Rabu lalu" looks back and "dua minggu" counts weeks: neither names a day.
    for (const auto& [word, target] : weekdayOrder()) {
        const bool minggu = word == "minggu";
        if (minggu && !mayHaveMinggu) continue;
        auto skip = [&](Utf16Range r) { return pastWeekday(t, r) || (minggu && countsWeeks(t, r)); };
        if (auto range = findWordUnless(text, word, skip)) {
            const int weekday = static_cast<int>(QuilletIDs::pythonWeekday(today));
            int distance = (target - weekday + 7) % 7;
            if (distance == 0) distance = 7;
            return DateMatch{QuilletIDs::addDays(distance, today), *range};
        }
    }
    return std::nullopt;
}

std::optional<ParserSteps::TimeMatch> ParserSteps::extractTime(std::string_view text,
                                                               const TimeDefaults& timeDefaults) {
    const ParserSearchText searchText(text::toUtf16(text));
    return extractTime(searchText, timeDefaults);
}

std::optional<ParserSteps::TimeMatch> ParserSteps::extractTime(const ParserSearchText& text,
                                                               const TimeDefaults& timeDefaults) {
    // 1: "jam 9", "pukul 14.30"; only the first mention counts.
    if (text.mayHaveDigit() && (text.foldedContains(u"jam") || text.foldedContains(u"pukul"))) {
        if (Matcher m(jamRegex(), text.unicode()); m.find()) {
            std::int64_t hour = groupNumber(m, 1, -1);
            const std::int64_t minute = m.groupSpan(2) ? groupNumber(m, 2, 0) : 0;
            if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59)
                return qualifiedTime(text.units(), hour, minute, matchRange(m), true);
        }
    }

    // 2: a bare clock time such as 16:45.
    if (text.hasUnit(u':')) {
        if (Matcher m(standaloneHMRegex(), text.unicode()); m.find())
            return qualifiedTime(text.units(), groupNumber(m, 1, 0), groupNumber(m, 2, 0), matchRange(m),
                                 false);
    }

    // 3: a day-part word gives its default time.
    for (const char* part : kDayParts) {
        if (auto range = text.findWord(std::string_view(part))) {
            const auto found = timeDefaults.find(part);
            const DayPartAt at = widenDayPart(text.units(), part, range->location, range->end());
            return TimeMatch{found == timeDefaults.end() ? std::string("09:00") : found->second,
                             Utf16Range{at.start, at.end - at.start}};
        }
    }
    return std::nullopt;
}

} // namespace quillet
