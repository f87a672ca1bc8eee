/*
 * Checks the id and date helpers against fixed instants, in seconds since 1970 UTC, and named
 * zones, so no result depends on the machine's clock or zone. Several tests use one helper to
 * build the input or expected value of another, so a break in parseISOTimestamp shows up well
 * beyond its own test. Impossible dates are treated in two ways: dateFromYMD refuses them, while
 * localDateToUTCISO rolls month 13 over into the next year.
 */
#include "quillet/ids.h"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "quillet/clock.h"

using quillet::QuilletIDs;

namespace {

// The static pointer keeps the zone alive after the call, so the returned reference stays valid. A
// fixed offset also has no daylight saving to reckon with.
const icu::TimeZone& plus7() {
    static const auto zone = quillet::timeZoneNamed("GMT+07:00");
    return *zone;
}

const icu::TimeZone& minus5() {
    static const auto zone = quillet::timeZoneNamed("GMT-05:00");
    return *zone;
}

constexpr double k20250101 = 1735689600.0; // 2025-01-01T00:00:00Z

} // namespace

TEST(QuilletIDs, Uuidv7LayoutAndTimeField) {
    const std::string id = QuilletIDs::uuidv7(k20250101);
    ASSERT_EQ(id.size(), 36u);
    // The first 12 hex digits are the milliseconds, 1735689600000 = 0x01941f297c00, and the 7
    // after them is the version. The rest changes from call to call and has no fixed text to
    // compare with.
    EXPECT_EQ(id.substr(0, 15), "01941f29-7c00-7");
    EXPECT_EQ(id[14], '7');
    // The variant fixes the top two bits of this digit as binary 10, which leaves 8, 9, a or b.
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(id[i], '-') << id;
        } else {
            EXPECT_NE(std::string("0123456789abcdef").find(id[i]), std::string::npos) << id;
        }
    }
    // Negative, NaN and infinite times all give a time field of zero.
    EXPECT_EQ(QuilletIDs::uuidv7(-5.0).substr(0, 15), "00000000-0000-7");
    EXPECT_EQ(QuilletIDs::uuidv7(std::nan("")).substr(0, 15), "00000000-0000-7");
    EXPECT_EQ(QuilletIDs::uuidv7(HUGE_VAL).substr(0, 15), "00000000-0000-7");
    EXPECT_EQ(QuilletIDs::uuidv7(1e300).size(), 36u);
    // 2^48 ms wraps to 0 in the time field.
    EXPECT_EQ(QuilletIDs::uuidv7(281474976710656.0 / 1000.0 + 0.001).substr(0, 15), "00000000-0001-7");
}

TEST(QuilletIDs, Uuidv7DrawsFreshRandomBitsEachCall) {
    std::set<std::string> seen;
    std::set<char> variants;
    for (int i = 0; i < 200; ++i) {
        const auto id = QuilletIDs::uuidv7(k20250101);
        seen.insert(id);
        variants.insert(id[19]);
    }
    // The ids share one time, so only their random bits can tell them apart.
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_GT(variants.size(), 1u); // the two low bits of byte 8 stay random
}

TEST(QuilletIDs, UtcNowISODropsSubMilliseconds) {
    const double t = 1738555506.789; // 2025-02-03T04:05:06.789Z
    EXPECT_EQ(QuilletIDs::utcNowISO(t), "2025-02-03T04:05:06.789Z");
    // The extra 0.9 ms is cut, not rounded up to .790.
    EXPECT_EQ(QuilletIDs::utcNowISO(t + 0.0009), "2025-02-03T04:05:06.789Z");
    EXPECT_EQ(QuilletIDs::utcNowISO(1738555506.0), "2025-02-03T04:05:06.000Z");
    EXPECT_EQ(QuilletIDs::utcNowISO(0.0), "1970-01-01T00:00:00.000Z");
    // The cut goes towards the earlier time, also before 1970; dropping the fraction towards zero
    // would print the epoch itself.
    EXPECT_EQ(QuilletIDs::utcNowISO(-0.0005), "1969-12-31T23:59:59.999Z");
}

TEST(QuilletIDs, ParseISOTimestamp) {
    // The same instant in every row that uses it: 11:05:06 less 7 hours, or 23:05:06 the day
    // before plus 5 hours, is 04:05:06Z.
    const std::optional<double> base = 1738555506.0;
    // The offset is required, with or without its colon, and so are the seconds and the T. Blanks
    // around the text and small t and z are accepted; a point without digits, a day, month or hour
    // that does not exist, and text after the zone are not.
    struct Case {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"2025-02-03T04:05:06Z", base},
        {"2025-02-03T11:05:06+07:00", base},
        {"2025-02-02T23:05:06-05:00", base},
        {"2025-02-03T11:05:06+0700", base},
        {"  2025-02-03T04:05:06Z\n", base},
        {"2025-02-03t04:05:06z", base},
        {"2025-02-03T04:05:06.5Z", 1738555506.5},
        {"2025-02-03T04:05:06.250000Z", 1738555506.25},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"2025-02-03", std::nullopt},
        {"2025-02-03T04:05:06", std::nullopt},
        {"2025-02-03 04:05:06Z", std::nullopt},
        {"2025-02-03T04:05Z", std::nullopt},
        {"2025-02-03T04:05:06.Z", std::nullopt},
        {"2025-02-30T04:05:06Z", std::nullopt},
        {"2025-13-03T04:05:06Z", std::nullopt},
        {"2025-02-03T24:00:00Z", std::nullopt},
        {"2025-02-03T04:05:06Zjunk", std::nullopt},
        {"not a date", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuilletIDs::parseISOTimestamp(c.text), c.expected) << c.text;
    }
}

TEST(QuilletIDs, StoredTimestampRoundTrips) {
    // A double of this size cannot hold .001 exactly. A value read as slightly less must still
    // print as .001 and not .000, or a stored time would change by being read and written back.
    for (const char* text : {"2025-02-03T04:05:06.789Z", "2025-02-03T04:05:06.001Z",
                             "1999-12-31T23:59:59.999Z", "2024-02-29T00:00:00.000Z"}) {
        const auto instant = QuilletIDs::parseISOTimestamp(text);
        ASSERT_TRUE(instant) << text;
        EXPECT_EQ(QuilletIDs::utcNowISO(*instant), text);
    }
}

TEST(QuilletIDs, LocalDayAndClockTime) {
    const double t = *QuilletIDs::parseISOTimestamp("2025-01-01T17:30:00Z");
    EXPECT_EQ(QuilletIDs::localTodayISO(t, plus7()), "2025-01-02");
    EXPECT_EQ(QuilletIDs::localTodayISO(t, minus5()), "2025-01-01");
    EXPECT_EQ(QuilletIDs::utcISOToLocalHM("2025-01-01T17:30:00.000Z", plus7()), "00:30");
    EXPECT_EQ(QuilletIDs::utcISOToLocalHM("2025-01-01T17:30:00.000Z", minus5()), "12:30");
    // Unreadable text gives an empty clock time, but as a date it gives its own first ten
    // characters.
    EXPECT_EQ(QuilletIDs::utcISOToLocalHM("", plus7()), "");
    EXPECT_EQ(QuilletIDs::utcISOToLocalHM("garbage", plus7()), "");
    EXPECT_EQ(QuilletIDs::utcISOToLocalDate("2025-01-01T17:30:00.000Z", plus7()), "2025-01-02");
    EXPECT_EQ(QuilletIDs::utcISOToLocalDate("not a date at all", plus7()), "not a date");
    EXPECT_EQ(QuilletIDs::utcISOToLocalDate("", plus7()), "");
    // Unreadable text is cut as given, leading blanks included, by characters.
    EXPECT_EQ(QuilletIDs::utcISOToLocalDate("  2025-01-01", plus7()), "  2025-01-");
    // Each é is two bytes in UTF-8, so a cut after ten bytes would leave five of them instead of
    // ten.
    EXPECT_EQ(QuilletIDs::utcISOToLocalDate("éééééééééééé", plus7()), "éééééééééé");
}

TEST(QuilletIDs, LocalDayFollowsDaylightSaving) {
    const auto newYork = quillet::timeZoneNamed("America/New_York");
    // 03:30Z is 23:30 the day before in summer (UTC-4) and in winter (UTC-5).
    EXPECT_EQ(QuilletIDs::utcISOToLocalDate("2025-07-02T03:30:00.000Z", *newYork), "2025-07-01");
    // The offset has to be looked up for the instant, not once for the zone: 03:30Z less 4 hours
    // is 23:30, less 5 hours 22:30.
    EXPECT_EQ(QuilletIDs::utcISOToLocalHM("2025-07-02T03:30:00.000Z", *newYork), "23:30");
    EXPECT_EQ(QuilletIDs::utcISOToLocalHM("2025-01-02T03:30:00.000Z", *newYork), "22:30");
}

TEST(QuilletIDs, DateLabels) {
    // The day is printed as written, but its weekday is that of the day it rolls over to:
    // 2025-02-30 counts as 2 March, a Sunday, and month 13 gives the Saturday of 3 January 2026
    // with an empty month name. Text after the tenth character is ignored, and an unpadded date
    // comes back unchanged.
    struct Case {
        const char* text;
        const char* indonesian;
        const char* english;
    } cases[] = {
        {"2025-02-03", "Sen, 3 Feb 2025", "Mon, 3 Feb 2025"},
        {"2025-02-03T10:00:00.000Z", "Sen, 3 Feb 2025", "Mon, 3 Feb 2025"},
        {"2025-2-3", "2025-2-3", "2025-2-3"},
        {"2025-13-03", "Sab, 3  2025", "Sat, 3  2025"},
        {"2025-00-15", "Min, 15  2025", "Sun, 15  2025"}, // 15 December 2024
        {"2025-02-30", "Min, 30 Feb 2025", "Sun, 30 Feb 2025"},
        {"2024-12-01", "Min, 1 Des 2024", "Sun, 1 Dec 2024"},
        {"2025-05-00", "Rab, 0 Mei 2025", "Wed, 0 May 2025"}, // 30 April 2025
        {"abcd-ef-gh", "abcd-ef-gh", "abcd-ef-gh"},
        {"", "", ""},
        {"2025-02-03-04", "Sen, 3 Feb 2025", "Mon, 3 Feb 2025"},
        {"0001-01-01", "Sen, 1 Jan 1", "Mon, 1 Jan 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuilletIDs::formatIDDate(c.text), c.indonesian) << c.text;
        EXPECT_EQ(QuilletIDs::formatENDate(c.text), c.english) << c.text;
    }
}

TEST(QuilletIDs, LocalDateToUTCISOKeepsLocalClockTime) {
    const double now = 1738555506.789;
    // 02:15:30Z is 09:15:30 at +7, and that clock time is kept on the new day; the half second is
    // dropped.
    EXPECT_EQ(QuilletIDs::localDateToUTCISO("2025-03-10", "2025-01-01T02:15:30.500Z", plus7(), now),
              "2025-03-10T02:15:30.000Z");
    // Without a readable old time the clock time becomes 09:00 local, which is 02:00Z at +7.
    EXPECT_EQ(QuilletIDs::localDateToUTCISO("2025-03-10", "", plus7(), now), "2025-03-10T02:00:00.000Z");
    EXPECT_EQ(QuilletIDs::localDateToUTCISO("2025-03-10", "unreadable", plus7(), now),
              "2025-03-10T02:00:00.000Z");
    EXPECT_EQ(QuilletIDs::localDateToUTCISO("10-03", "2025-01-01T02:15:30.500Z", plus7(), now),
              "2025-02-03T04:05:06.789Z");
    EXPECT_EQ(QuilletIDs::localDateToUTCISO("2025-13-01", "", plus7(), now), "2026-01-01T02:00:00.000Z");
    // A year too large to work with falls back to now, as the unreadable day 10-03 does above.
    EXPECT_EQ(QuilletIDs::localDateToUTCISO("9999999999-1-1", "", plus7(), now), "2025-02-03T04:05:06.789Z");

    // The kept clock time is local: 09:15 in summer (UTC-4) stays 09:15 on a winter day (UTC-5).
    const auto newYork = quillet::timeZoneNamed("America/New_York");
    EXPECT_EQ(QuilletIDs::localDateToUTCISO("2025-01-15", "2025-07-01T13:15:00.000Z", *newYork, now),
              "2025-01-15T14:15:00.000Z");
}

TEST(QuilletIDs, ParseYMD) {
    using YMD = QuilletIDs::YMD;
    // The results follow from reading the first ten characters and skipping empty pieces between
    // dashes: 2025--02-03 is cut to 2025--02-0, which gives 2025, 2 and 0. Ranges are not checked,
    // so month 13 and day 45 pass.
    struct Case {
        const char* text;
        std::optional<YMD> expected;
    } cases[] = {
        {"2025-02-03", YMD{2025, 2, 3}},    {"2025--2-03", YMD{2025, 2, 3}},
        {"2025--02-03", YMD{2025, 2, 0}},   {"2025-02", std::nullopt},
        {"2025-02-03-04", YMD{2025, 2, 3}}, {"2025-13-45", YMD{2025, 13, 45}},
        {"-2025-02-03", YMD{2025, 2, 0}},   {"+25-+2-+3", YMD{25, 2, 3}},
        {"2025-0x-03", std::nullopt},       {"", std::nullopt},
        {"2025-02-3a", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = QuilletIDs::parseYMD(c.text);
        // ASSERT leaves the test on a mismatch, so the expected value below is read only when
        // there is one.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(*got, *c.expected) << c.text;
        }
    }
}

TEST(QuilletIDs, CivilDates) {
    const auto leapDay = QuilletIDs::dateFromYMD(2024, 2, 29);
    ASSERT_TRUE(leapDay);
    // A civil date stands for noon UTC of its day.
    EXPECT_EQ(*leapDay, *QuilletIDs::parseISOTimestamp("2024-02-29T12:00:00Z"));
    EXPECT_EQ(QuilletIDs::ymdString(*leapDay), "2024-02-29");

    // The first row names the array type, which the bare braces after it rely on.
    for (auto [y, m, d] : {std::array<std::int64_t, 3>{2025, 2, 29},
                           {2025, 4, 31},
                           {2025, 0, 1},
                           {2025, 13, 1},
                           {2025, 1, 0},
                           {2025, 1, 32},
                           {1900, 2, 29},
                           {INT64_MAX, 1, 1}}) {
        EXPECT_FALSE(QuilletIDs::dateFromYMD(y, m, d)) << y << "-" << m << "-" << d;
    }
    EXPECT_TRUE(QuilletIDs::dateFromYMD(2000, 2, 29));

    // Monday is 0 and Sunday 6. Noon on 31 December 1969 is -43200 seconds, so the count must also
    // hold for negative instants, where a plain remainder can be negative.
    EXPECT_EQ(QuilletIDs::pythonWeekday(*QuilletIDs::dateFromYMD(2025, 2, 3)), 0);
    EXPECT_EQ(QuilletIDs::pythonWeekday(*QuilletIDs::dateFromYMD(2025, 3, 2)), 6);
    EXPECT_EQ(QuilletIDs::pythonWeekday(*QuilletIDs::dateFromYMD(1969, 12, 31)), 2);

    EXPECT_EQ(QuilletIDs::ymdString(QuilletIDs::addDays(1, *QuilletIDs::dateFromYMD(2024, 2, 28))),
              "2024-02-29");
    EXPECT_EQ(QuilletIDs::ymdString(QuilletIDs::addDays(-1, *QuilletIDs::dateFromYMD(2025, 3, 1))),
              "2025-02-28");
    EXPECT_EQ(QuilletIDs::ymdString(QuilletIDs::addDays(366, *QuilletIDs::dateFromYMD(2024, 1, 1))),
              "2025-01-01");
    const double start = *QuilletIDs::dateFromYMD(2025, 1, 1);
    EXPECT_EQ(QuilletIDs::addDays(0, start), start);
    // So many days cannot be turned into seconds without overflow, and the date comes back
    // unchanged.
    EXPECT_EQ(QuilletIDs::addDays(INT64_MAX, start), start);
    EXPECT_EQ(QuilletIDs::addDays(INT64_MIN, start), start);
    EXPECT_EQ(QuilletIDs::ymdString(*QuilletIDs::dateFromYMD(5, 3, 7)), "0005-03-07");
}

TEST(QuilletIDs, WordTables) {
    // Days start on Monday, in step with pythonWeekday. Months are indexed by their own number,
    // which is why entry 0 is an empty string.
    EXPECT_STREQ(QuilletIDs::idDaysShort[0], "Sen");
    EXPECT_STREQ(QuilletIDs::enDaysShort[6], "Sun");
    EXPECT_STREQ(QuilletIDs::idMonthsShort[0], "");
    EXPECT_STREQ(QuilletIDs::idMonthsShort[8], "Agu");
    EXPECT_STREQ(QuilletIDs::enMonthsShort[12], "Dec");
    EXPECT_STREQ(QuilletIDs::idMonthsFull[12], "Desember");
}
