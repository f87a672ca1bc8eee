/*
 * Makes version 7 UUIDs and converts between instants (seconds since 1970 in a double), UTC
 * timestamps, local days and date labels. An instant becomes text by way of floorMillis and
 * wallTime, with the zone's offset added in between for local time; text becomes an instant
 * through daysFromCivil or, for a local day, ICU's calendar. Timestamps are parsed strictly,
 * whereas cutAndSplit picks integers out of the first ten characters and leaves range checks to
 * its callers. Unusable text gives an empty optional or a fallback string, not an exception.
 */
#include "quillet/ids.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include <openssl/rand.h>
#include <sys/random.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include "quillet/text.h"

namespace quillet {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// The range ICU's calendars accept; instants outside it are clamped before any day arithmetic so
// that the integer conversions below stay defined.
constexpr double kMinSeconds = -184'303'902'528'000.0;
constexpr double kMaxSeconds = 183'882'168'921'600.0;
// Five million years are about 1.58e14 seconds, inside the clamp range above.
constexpr std::int64_t kMaxAbsYear = 5'000'000;

// C++ division rounds toward zero, which would put times before 1970 on the wrong day.
// floorDiv(-1, 7) is -1 and floorMod(-1, 7) is 6.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    return a - floorDiv(a, b) * b;
}

// Days since 1970-01-01 of a proleptic gregorian date (month 1..12, any day).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Counts years from March, so that a leap day is the last day of its year; January and
    // February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // Months from March on repeat a pattern of 153 days per five months, which this integer
    // formula reproduces.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01: era 4, yoe 369, doy 306, doe 135080,
    // and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil. For day 0: era 4, doe 135080, yoe 134991 / 365 = 369, doy 306, mp
// 10, which gives day 1, month 1 and, with the year moved on for January, 1970.
QuilletIDs::YMD civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far before dividing by 365, so the last day of a leap year
    // isn't counted into the next.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

bool isLeapYear(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; callers test it earlier in the same
// condition.
std::int64_t daysInMonth(std::int64_t y, std::int64_t m) {
    static constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

double clampSeconds(Instant t) {
    // NaN would slip through the comparisons below, so it is mapped to 1970 first.
    if (std::isnan(t)) return 0;
    return std::min(std::max(t, kMinSeconds), kMaxSeconds);
}

// Whole milliseconds since 1970, sub-milliseconds dropped. The instant is first rounded to the
// microsecond so that a timestamp read back from text (789 ms stored as 0.78899999...) keeps its
// millisecond.
std::int64_t floorMillis(Instant t) {
    const double micros = std::round(clampSeconds(t) * 1e6);
    return static_cast<std::int64_t>(std::floor(micros / 1000.0));
}

// Milliseconds to add to UTC to get the wall time of `zone` at `utcMillis`.
std::int64_t zoneOffsetMillis(std::int64_t utcMillis, const icu::TimeZone& zone) {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the time given is UTC, not wall time. The offset is the one in force at
    // that instant, daylight saving included.
    zone.getOffset(static_cast<UDate>(utcMillis), false, raw, dst, status);
    return U_SUCCESS(status) ? std::int64_t{raw} + dst : 0;
}

struct WallTime {
    QuilletIDs::YMD date;
    int hour, minute, second, millisecond;
};

// Floor division keeps the time of day positive: -1 ms is day -1 with 86,399,999 ms left, so
// 1969-12-31 23:59:59.999.
WallTime wallTime(std::int64_t millis) {
    const std::int64_t days = floorDiv(millis, kMsPerDay);
    const std::int64_t ms = millis - days * kMsPerDay;
    return {civilFromDays(days), static_cast<int>(ms / 3'600'000), static_cast<int>(ms / 60'000 % 60),
            static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
}

WallTime localWallTime(Instant t, const icu::TimeZone& zone) {
    const std::int64_t utc = floorMillis(t);
    return wallTime(utc + zoneOffsetMillis(utc, zone));
}

// Pads the year to four digits but doesn't cut a longer one.
std::string dayText(const QuilletIDs::YMD& d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(d.year),
                  static_cast<long long>(d.month), static_cast<long long>(d.day));
    return buf;
}

// A decimal integer: optional sign, then ASCII digits only, within the 64-bit range.
std::optional<std::int64_t> readInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    // The negative side reaches one further, to 2^63.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so nothing overflows. With 922337203685477580 read so far and
        // no minus sign, a 7 still fits and an 8 is refused.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // 2^63 has no positive signed form to negate, so INT64_MIN is returned directly.
    return magnitude == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
}

// The first 10 characters of `text` split on "-" (empty pieces dropped), keeping the pieces that
// read as integers.
std::vector<std::int64_t> cutAndSplit(std::string_view text) {
    std::vector<std::int64_t> out;
    std::string piece;
    auto flush = [&] {
        if (piece.empty()) return;
        // A piece that isn't an integer is dropped silently, so callers must check the count:
        // "2024-3-15T" yields only 2024 and 3.
        if (auto n = readInteger(piece)) out.push_back(*n);
        piece.clear();
    };
    // The cut removes the time from a full timestamp: "2024-01-15T08:00" leaves "2024-01-15".
    // Because "-" separates pieces, a minus sign never reaches readInteger from here.
    for (const auto& g : text::graphemes(text::graphemePrefix(text, 10))) {
        if (g == "-") {
            flush();
        } else {
            piece += g;
        }
    }
    flush();
    return out;
}

// Days since 1970 of year-month-day with out-of-range months and days rolling over; absent when
// the result lies outside the calendar's range.
std::optional<std::int64_t> lenientDays(std::int64_t y, std::int64_t m, std::int64_t d) {
    // These bounds keep the 64-bit arithmetic below from overflowing before the range check.
    constexpr std::int64_t kYears = 1'000'000'000, kMonths = 1'000'000'000'000, kDays = 1'000'000'000'000'000;
    if (y < -kYears || y > kYears || m < -kMonths || m > kMonths || d < -kDays || d > kDays)
        return std::nullopt;
    // Month 13 of 2024 becomes January 2025 and month 0 becomes December 2023. Days are counted
    // from the first of the month, so 30 February 2024 lands on 1 March.
    const std::int64_t year = y + floorDiv(m - 1, 12);
    const std::int64_t month = floorMod(m - 1, 12) + 1;
    const std::int64_t days = daysFromCivil(year, month, 1) + d - 1;
    const double seconds = static_cast<double>(days) * 86400.0;
    if (seconds < kMinSeconds || seconds > kMaxSeconds) return std::nullopt;
    return days;
}

// Returns the cut text unchanged when it isn't ten characters holding three integers. Day words
// start at Monday and month words at index 1: "2024-01-15" is day 19737, and (19737 + 3) mod 7 =
// 0, so the label is dayWords[0], 15, monthWords[1], 2024. The weekday comes from the rolled-over
// date, while day, month and year are shown as read.
std::string formatDateLabel(std::string_view text, const std::array<const char*, 7>& dayWords,
                            const std::array<const char*, 13>& monthWords) {
    std::string head = text::graphemePrefix(text, 10);
    if (text::graphemeCount(head) != 10) return head;
    const auto parts = cutAndSplit(head);
    if (parts.size() != 3) return head;
    const auto [year, month, day] = std::array{parts[0], parts[1], parts[2]};
    const auto days = lenientDays(year, month, day);
    if (!days) return head;
    const auto weekday = floorMod(*days + 3, 7); // 1970-01-01 was a Thursday
    const char* monthWord = month >= 1 && month <= 12 ? monthWords[static_cast<std::size_t>(month)] : "";
    return std::string(dayWords[static_cast<std::size_t>(weekday)]) + ", " + std::to_string(day) + " " +
           monthWord + " " + std::to_string(year);
}

void fillFromSystem(unsigned char* bytes, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        // May deliver fewer bytes than asked, so the loop continues from what is filled; an
        // interrupted call is simply repeated.
        const ssize_t n = getrandom(bytes + filled, count - filled, 0);
        if (n > 0) {
            filled += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    // Kernels without getrandom: OpenSSL's generator reads the same secure source.
    if (filled < count) RAND_bytes(bytes + filled, static_cast<int>(count - filled));
}

// Parses exactly `n` ASCII digits at `pos`.
bool digits(std::string_view s, std::size_t& pos, std::size_t n, int& value) {
    // `pos` moves only on success; `value` may have been changed by a failed call.
    if (pos + n > s.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += n;
    return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

} // namespace

// An empty function selects the system's random source; a given one has to fill all `count` bytes.
void QuilletIDs::fillRandom(const RandomBytes& randomBytes, unsigned char* bytes, std::size_t count) {
    if (randomBytes)
        randomBytes(bytes, count);
    else
        fillFromSystem(bytes, count);
}

std::string QuilletIDs::uuidv7(Instant now) {
    return uuidv7(now, nullptr);
}

// The time leads in big-endian order, so ids from different milliseconds sort by time as text,
// until the 48 bits wrap. Ids from the same millisecond have no set order among themselves.
std::string QuilletIDs::uuidv7(Instant now, const RandomBytes& randomBytes) {
    constexpr double kTwo48 = 281'474'976'710'656.0;
    constexpr double kTwo64 = 18'446'744'073'709'551'616.0;
    const double msDouble = now * 1000.0;
    std::uint64_t ms = 0;
    // Only the low 48 bits are written; beyond 2^64 ms the field is reduced first so the cast stays
    // defined. Infinities, NaN and instants before 1970 give 0.
    if (std::isfinite(msDouble) && msDouble >= kTwo64) {
        ms = static_cast<std::uint64_t>(std::fmod(std::trunc(msDouble), kTwo48));
    } else if (std::isfinite(msDouble) && msDouble > 0) {
        ms = static_cast<std::uint64_t>(msDouble);
    }
    unsigned char b[16];
    // Fills all 16 bytes first; the time, version and variant are then written over them, so this
    // must stay ahead of those steps.
    fillRandom(randomBytes, b, sizeof b);
    for (int i = 0; i < 6; ++i)
        b[i] = static_cast<unsigned char>((ms >> (8 * (5 - i))) & 0xFF);
    // The upper four bits hold version 7, the lower four stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x70);
    // The top two bits become 10, so this byte's first hex digit is 8, 9, a or b.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);

    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens ahead of these bytes give the groups 8-4-4-4-12, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0x0F];
    }
    return out;
}

std::string QuilletIDs::utcNowISO(Instant now) {
    // Milliseconds are cut, not rounded up, and instants beyond the calendar range are clamped.
    // Instant 0 gives "1970-01-01T00:00:00.000Z".
    const WallTime w = wallTime(floorMillis(now));
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02d:%02d:%02d.%03dZ",
                  static_cast<long long>(w.date.year), static_cast<long long>(w.date.month),
                  static_cast<long long>(w.date.day), w.hour, w.minute, w.second, w.millisecond);
    return buf;
}

std::string QuilletIDs::localTodayISO(Instant now, const icu::TimeZone& timeZone) {
    return dayText(localWallTime(now, timeZone).date);
}

// Accepts a full date, "T", a time with seconds, an optional fraction and a required zone, with
// nothing after it. White space around the text is trimmed first.
std::optional<Instant> QuilletIDs::parseISOTimestamp(std::string_view input) {
    const std::string trimmed = text::trimWhitespaceAndNewlines(input);
    const std::string_view s = trimmed;
    if (s.empty()) return std::nullopt;

    std::size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!digits(s, pos, 4, year) || !expect(s, pos, '-') || !digits(s, pos, 2, month) ||
        !expect(s, pos, '-') || !digits(s, pos, 2, day))
        return std::nullopt;
    if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't')) return std::nullopt;
    ++pos;
    if (!digits(s, pos, 2, hour) || !expect(s, pos, ':') || !digits(s, pos, 2, minute) ||
        !expect(s, pos, ':') || !digits(s, pos, 2, second))
        return std::nullopt;
    // The month is tested before daysInMonth uses it. A leap second, 60, is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;

    double fraction = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        const std::size_t start = pos;
        double scale = 0.1;
        // Takes any number of digits, each worth a tenth of the one before: ".25" is 2 * 0.1 + 5 *
        // 0.01. A point without digits is refused below.
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            fraction += (s[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }

    int offsetSeconds = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        int oh, om;
        if (!digits(s, pos, 2, oh)) return std::nullopt;
        // The colon is optional: "+07:00" and "+0700" both give 25200 seconds.
        if (pos < s.size() && s[pos] == ':') ++pos;
        if (!digits(s, pos, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;

    // The offset is subtracted on return, so 08:00 at +07:00 becomes 01:00 UTC.
    const std::int64_t whole = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // Adding the fraction to a rounded whole keeps the digits the text carried as close as a double can.
    return static_cast<double>(whole - offsetSeconds) + fraction;
}

std::string QuilletIDs::utcISOToLocalDate(std::string_view text, const icu::TimeZone& timeZone) {
    if (text.empty()) return "";
    const auto instant = parseISOTimestamp(text);
    // Text that isn't a timestamp keeps its first ten characters, so a plain day such as
    // "2024-01-15" comes back as it is.
    if (!instant) return text::graphemePrefix(text, 10);
    return localTodayISO(*instant, timeZone);
}

std::string QuilletIDs::utcISOToLocalHM(std::string_view text, const icu::TimeZone& timeZone) {
    if (text.empty()) return "";
    const auto instant = parseISOTimestamp(text);
    // Unlike utcISOToLocalDate, there is no part of the text to fall back on.
    if (!instant) return "";
    const WallTime w = localWallTime(*instant, timeZone);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", w.hour, w.minute);
    return buf;
}

std::string QuilletIDs::formatIDDate(std::string_view text) {
    return formatDateLabel(text, idDaysShort, idMonthsShort);
}

std::string QuilletIDs::formatENDate(std::string_view text) {
    return formatDateLabel(text, enDaysShort, enMonthsShort);
}

// Reads `day` as a local date and gives it the local time of day of `keepHMFromUTC`, or 09:00 when
// that is empty or unreadable. In a zone at UTC+7, a kept 01:30Z means 08:30 local, which is
// written as 01:30Z on the new day. Any failure gives the current time instead.
std::string QuilletIDs::localDateToUTCISO(std::string_view day, std::string_view keepHMFromUTC,
                                          const icu::TimeZone& timeZone, Instant now) {
    const auto parts = cutAndSplit(day);
    if (parts.size() != 3) return utcNowISO(now);

    int hour = 9, minute = 0, second = 0;
    if (!keepHMFromUTC.empty()) {
        if (const auto keep = parseISOTimestamp(keepHMFromUTC)) {
            const WallTime w = localWallTime(*keep, timeZone);
            hour = w.hour;
            minute = w.minute;
            second = w.second;
        }
    }

    for (auto p : parts)
        if (p < INT32_MIN || p > INT32_MAX) return utcNowISO(now);

    UErrorCode status = U_ZERO_ERROR;
    // ICU's calendar does this step because turning wall time into UTC needs the zone's rules for
    // that very day.
    icu::GregorianCalendar calendar(timeZone, icu::Locale("en_US_POSIX"), status);
    // Proleptic gregorian, like the rest of the day arithmetic here.
    calendar.setGregorianChange(static_cast<double>(INT32_MIN) * static_cast<double>(kMsPerDay), status);
    if (U_FAILURE(status)) return utcNowISO(now);
    // Out-of-range days and months roll over, as they do in lenientDays.
    calendar.setLenient(true);
    // A new calendar holds the current time; clearing it leaves only the fields set below.
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, static_cast<int32_t>(parts[0]));
    // ICU counts months from 0.
    calendar.set(UCAL_MONTH, static_cast<int32_t>(parts[1] - 1));
    calendar.set(UCAL_DATE, static_cast<int32_t>(parts[2]));
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    calendar.set(UCAL_SECOND, second);
    calendar.set(UCAL_MILLISECOND, 0);
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(millis) || millis / 1000.0 < kMinSeconds ||
        millis / 1000.0 > kMaxSeconds)
        return utcNowISO(now);
    return utcNowISO(millis / 1000.0);
}

// Checks only that there are three integers: "2024-13-45" comes back as 2024, 13, 45. dateFromYMD
// does the range check.
std::optional<QuilletIDs::YMD> QuilletIDs::parseYMD(std::string_view text) {
    const auto parts = cutAndSplit(text);
    if (parts.size() != 3) return std::nullopt;
    return YMD{parts[0], parts[1], parts[2]};
}

std::optional<Instant> QuilletIDs::dateFromYMD(std::int64_t year, std::int64_t month, std::int64_t day) {
    if (year < -kMaxAbsYear || year > kMaxAbsYear || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return std::nullopt;
    // Noon UTC, so 1970-01-01 gives 43200. A shift of less than twelve hours either way stays on
    // the same UTC day.
    return static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 + 43200.0;
}

// Uses the UTC day, which is why it gives back the date that went into dateFromYMD.
std::string QuilletIDs::ymdString(Instant from) {
    return dayText(wallTime(floorMillis(from)).date);
}

// Monday is 0 and Sunday 6, by the UTC day. 1970-01-01 is day 0, and 0 + 3 gives Thursday.
int QuilletIDs::pythonWeekday(Instant of) {
    return static_cast<int>(floorMod(floorDiv(floorMillis(of), kMsPerDay) + 3, 7));
}

// Moves by fixed days of 86400 seconds, so the UTC time of day is kept, whereas local time may
// shift across a daylight saving change. A step that is too large or leaves the calendar range
// returns `to` unchanged.
Instant QuilletIDs::addDays(std::int64_t n, Instant to) {
    if (!std::isfinite(to) || n < -10'000'000'000 || n > 10'000'000'000) return to;
    const double moved = to + static_cast<double>(n) * 86400.0;
    if (moved < kMinSeconds || moved > kMaxSeconds) return to;
    return moved;
}

} // namespace quillet
