#pragma once

// The text forms every part of the core stores, compares and shows: record identifiers (UUID
// version 7), stored timestamps (ISO 8601 in UTC with milliseconds), local calendar days and clock
// times, short date labels, and the UTC civil-date arithmetic of the capture parser.
//
// Everything here is a pure function: the current time and the time zone are always passed in.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

#include "quillet/clock.h"

namespace quillet {

struct QuilletIDs {
    QuilletIDs() = delete;

    // A calendar day as read from text; no range check is applied.
    struct YMD {
        std::int64_t year = 0;
        std::int64_t month = 0;
        std::int64_t day = 0;
        bool operator==(const YMD&) const = default;
    };

    // Index 0 = Monday ... 6 = Sunday.
    static constexpr std::array<const char*, 7> idDaysShort{"Sen", "Sel", "Rab", "Kam", "Jum", "Sab", "Min"};
    static constexpr std::array<const char*, 7> enDaysShort{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Index = month number; index 0 is "".
    static constexpr std::array<const char*, 13> idMonthsShort{
        "", "Jan", "Feb", "Mar", "Apr", "Mei", "Jun", "Jul", "Agu", "Sep", "Okt", "Nov", "Des"};
    static constexpr std::array<const char*, 13> enMonthsShort{
        "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr std::array<const char*, 13> idMonthsFull{
        "",     "Januari", "Februari",  "Maret",   "April",    "Mei",     "Juni",
        "Juli", "Agustus", "September", "Oktober", "November", "Desember"};

    // Lower-case 8-4-4-4-12 text: 48-bit Unix milliseconds of `now` (0 before 1970), then version 7,
    // variant 10 and 74 bits from the operating system's secure random source.
    static std::string uuidv7(Instant now);
    // The same with the random bits from `randomBytes` (the system's source when unset).
    static std::string uuidv7(Instant now, const RandomBytes& randomBytes);
    // `count` random bytes from `randomBytes`, or from the system's secure source when it is unset.
    static void fillRandom(const RandomBytes& randomBytes, unsigned char* bytes, std::size_t count);

    // "2025-02-03T04:05:06.789Z": UTC, exactly three fractional digits, sub-milliseconds dropped.
    static std::string utcNowISO(Instant now);

    // "yyyy-MM-dd" of `now` in `timeZone`.
    static std::string localTodayISO(Instant now, const icu::TimeZone& timeZone);

    // Reads an internet date-time with or without fractional seconds and with "Z" or a "+hh:mm"
    // offset, after trimming whitespace and newlines. Anything else is absent.
    static std::optional<Instant> parseISOTimestamp(std::string_view text);

    // The local day of a stored timestamp; "" for "", the first 10 characters for unreadable text.
    static std::string utcISOToLocalDate(std::string_view text, const icu::TimeZone& timeZone);

    // The local "HH:mm" of a stored timestamp; "" for empty or unreadable text.
    static std::string utcISOToLocalHM(std::string_view text, const icu::TimeZone& timeZone);

    // "Sen, 3 Feb 2025" / "Mon, 3 Feb 2025" for a day text (cut to 10 characters); out-of-range
    // months and days roll over for the weekday. Unreadable text comes back as its first 10
    // characters. The label of a day does not depend on the time zone.
    static std::string formatIDDate(std::string_view text);
    static std::string formatENDate(std::string_view text);

    // The stored timestamp of `day` at the local clock time of `keepHMFromUTC` in `timeZone`
    // (09:00:00 when that is empty or unreadable). An unreadable day gives `utcNowISO(now)`.
    static std::string localDateToUTCISO(std::string_view day, std::string_view keepHMFromUTC,
                                         const icu::TimeZone& timeZone, Instant now);

    // Exactly three integers from the first 10 characters split on "-", else absent.
    static std::optional<YMD> parseYMD(std::string_view text);

    // 12:00:00 UTC of that day; absent when the day does not exist (no rolling over).
    static std::optional<Instant> dateFromYMD(std::int64_t year, std::int64_t month, std::int64_t day);

    // "%04d-%02d-%02d" of the UTC day of `from`.
    static std::string ymdString(Instant from);

    // 0 = Monday ... 6 = Sunday, in UTC.
    static int pythonWeekday(Instant of);

    // `to` moved by `n` UTC calendar days; unchanged when the result would leave the calendar's range.
    static Instant addDays(std::int64_t n, Instant to);
};

} // namespace quillet
