/*
 * Checks the date and time steps of a parser for Indonesian text against tables of input and
 * expected result. The helpers dateIn and timeIn join the value found and the piece of text cut
 * out by the match's range into one string, so each case checks both at once, with "-" for no
 * match. The current day and the hours for parts of the day are passed in, which keeps the results
 * independent of the clock and of user settings.
 */
#include "parser_steps.h"

#include <gtest/gtest.h>

#include "quillet/ids.h"
#include "quillet/text.h"

using namespace quillet;
using Parser = ParserSteps;

namespace {

// "yyyy-MM-dd" and the matched text, or "-" when nothing was found.
std::string dateIn(const std::string& text, const std::string& today = "2025-03-10") {
    // Both optionals are dereferenced unchecked, so today must be a valid date.
    const auto ymd = *QuilletIDs::parseYMD(today);
    const auto match = Parser::extractDate(text, *QuilletIDs::dateFromYMD(ymd.year, ymd.month, ymd.day), ymd);
    if (!match) return "-";
    // The match's range counts UTF-16 units. Cutting the UTF-8 string with it would go wrong after
    // any non-ASCII character.
    const auto units = text::toUtf16(text);
    return QuilletIDs::ymdString(match->day) + " " +
           text::toUtf8(std::u16string_view(units).substr(match->range.location, match->range.length));
}

// Used when a day-part word stands without a clock time: "makan malam" gives 20:00 from here,
// whereas "jam 7 malam" works out 19:00 from its own hour.
const Parser::TimeDefaults kAppDefaults{
    {"pagi", "09:00"}, {"siang", "13:00"}, {"sore", "16:00"}, {"malam", "20:00"}};

std::string timeIn(const std::string& text, const Parser::TimeDefaults& defaults = kAppDefaults) {
    const auto match = Parser::extractTime(text, defaults);
    if (!match) return "-";
    // The range is in UTF-16 units here as well; the time itself is already text and is passed on
    // as it is.
    const auto units = text::toUtf16(text);
    return match->time + " " +
           text::toUtf8(std::u16string_view(units).substr(match->range.location, match->range.length));
}

} // namespace

// A weekday never means today: on a Monday, "senin" is a week away, while "selasa" is tomorrow. A
// day and month only one day past keeps its year, so "9 mar" stays in 2025 and "8 mar" moves to
// 2026. A bare "tgl" moves to the next month instead, as "tgl 9" gives 9 April.
TEST(ParserDates, RelativeDaysMonthsTglAndWeekdays) {
    struct Case {
        const char* text;
        const char* expected;
        // Rows with a day of their own test the ends of months and years: "tgl 5" on 20 December
        // falls in January of the next year.
        const char* today = "2025-03-10"; // a Monday
    } cases[] = {
        {"hari ini", "2025-03-10 hari ini"},
        {"besok", "2025-03-11 besok"},
        {"rapat LUSA", "2025-03-12 LUSA"},
        {"minggu depan", "2025-03-17 minggu depan"},
        {"besok senin", "2025-03-11 besok"},
        {"senin", "2025-03-17 senin"},
        {"selasa", "2025-03-11 selasa"},
        {"minggu", "2025-03-16 minggu"},
        {"Jum'at", "2025-03-14 Jum'at"},
        {"kamis atau selasa", "2025-03-11 selasa"},
        {"9 mar", "2025-03-09 9 mar"},
        {"8 mar", "2026-03-08 8 mar"},
        {"10 Maret", "2025-03-10 10 Maret"},
        {"5 agustus", "2025-08-05 5 agustus"},
        {"12 sept", "2025-09-12 12 sept"},
        {"5 agust", "-"},
        {"29 feb", "-"},
        {"29 feb tgl 12", "2025-03-12 tgl 12"},
        {"31 apr atau 2 mei", "-"},
        {"31 apr atau 2 mei jumat", "2025-03-14 jumat"},
        {"tgl 10", "2025-03-10 tgl 10"},
        {"tgl 9", "2025-04-09 tgl 9"},
        {"tanggal 31", "2025-03-31 tanggal 31"},
        {"tgl 30", "2025-01-30 tgl 30", "2025-01-31"},
        {"tgl 5", "2026-01-05 tgl 5", "2025-12-20"},
        {"tgl 31", "-", "2025-04-30"},
        {"tgl 0 atau tgl 5", "-"},
        {"\xD9\xA3 mar", "-"}, // an Arabic-Indic digit matches \d but is no ASCII day
        {"ketgl 5 sabtu", "2025-03-15 sabtu"},
        {"tanpa tanggal", "-"},
        {"", "-"},
    };
    // An impossible date does not end the search for other forms: "29 feb tgl 12" falls back to
    // "tgl 12". A second date of the same form is not tried, though, so "31 apr atau 2 mei" finds
    // nothing.
    for (const auto& c : cases)
        EXPECT_EQ(dateIn(c.text, c.today), c.expected) << c.text << " @" << c.today;
}

// "minggu" means both week and Sunday, and the words around it decide. Weeks run from Monday: seen
// from Monday the 10th, next week is the 17th to the 23rd, so "Jumat minggu depan" is the 21st and
// "minggu minggu depan" the 23rd.
TEST(ParserDates, WeeksPastDaysAndYears) {
    struct Case {
        const char* text;
        const char* expected;
        const char* today = "2025-03-10"; // a Monday
    } cases[] = {
        // "minggu" counting weeks names no Sunday.
        {"evaluasi minggu lalu", "-"},
        {"setiap minggu olahraga", "-"},
        {"tiap Minggu", "-"},
        {"selama 2 minggu cuti", "-"},
        {"dua minggu", "-"},
        {"se-minggu", "-"},
        {"per minggu", "-"},
        {"dalam minggu ini", "-"},
        {"minggu kemarin", "-"},
        {"setiap minggu, rapat minggu", "2025-03-16 minggu"},
        {"ibadah minggu pagi", "2025-03-16 minggu"},
        // "N minggu lagi": N weeks on.
        {"follow up 2 minggu lagi ke Pak Andi", "2025-03-24 2 minggu lagi"},
        {"12 minggu lagi", "2025-06-02 12 minggu lagi"},
        {"123 minggu lagi", "-"},
        {"x2 minggu lagi", "-"},
        // A weekday just before "minggu depan": that day of next week.
        {"Jumat minggu depan", "2025-03-21 Jumat minggu depan"},
        {"Senin minggu depan", "2025-03-17 Senin minggu depan", "2025-03-13"},
        {"minggu minggu depan", "2025-03-23 minggu minggu depan"},
        {"rapat minggu depan", "2025-03-17 minggu depan"},
        // Past words give no day.
        {"Rabu lalu", "-"},
        {"rapat rabu kemarin", "-"},
        {"kemarin lusa", "-"},
        {"kemarin lusa atau lusa", "2025-03-12 lusa"},
        {"rabu lalu dan jumat", "2025-03-14 jumat"},
        // A year after the month.
        {"17 Agustus 2026 upacara", "2026-08-17 17 Agustus 2026"},
        {"8 mar 2025", "2025-03-08 8 mar 2025"},
        {"29 feb 2024", "2024-02-29 29 feb 2024"},
        {"29 feb 2025", "-"},
        {"8 mar 2200", "2026-03-08 8 mar"},
        {"8 mar 20255", "2026-03-08 8 mar"},
    };
    // A written year is taken literally, even in the past, and "29 feb 2025" fails as no such day
    // exists. A year that is not accepted, such as 2200 or 20255, stays out of the match, and "8
    // mar" is then dated as if it stood alone, giving 2026.
    for (const auto& c : cases)
        EXPECT_EQ(dateIn(c.text, c.today), c.expected) << c.text << " @" << c.today;
}

// "sore" and "malam" move an hour to the later half of the day, but not blindly: 7 malam is 19:00,
// 2 malam stays 02:00 and 12 malam is 00:00. "siang" turns 1 into 13:00 and leaves 5 alone.
TEST(ParserDates, TimesAndDayParts) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"jam 7", "07:00 jam 7"},
        {"pukul 14.30", "14:30 pukul 14.30"},
        {"Jam 9:05", "09:05 Jam 9:05"},
        {"jam 25", "-"},
        {"jam 25 rapat 16:45", "16:45 16:45"},
        {"jam 9:75 sore", "16:00 sore"},
        {"jam 7.5 pagi", "07:00 jam 7"},
        {"rapat 16:45", "16:45 16:45"},
        {"9:05", "09:05 9:05"},
        {"12:30:45", "-"},
        {"a12:30", "-"},
        {"makan malam", "20:00 malam"},
        {"jam 7 pagi", "07:00 jam 7 pagi"},
        // A day-part word next to the time qualifies the hour and is taken with it.
        {"rapat jam 3 sore", "15:00 jam 3 sore"},
        {"jam 7 malam", "19:00 jam 7 malam"},
        {"jam 2 malam", "02:00 jam 2 malam"},
        {"jam 12 malam", "00:00 jam 12 malam"},
        {"jam 12 siang", "12:00 jam 12 siang"},
        {"jam 1 siang", "13:00 jam 1 siang"},
        {"jam 5 siang", "05:00 jam 5 siang"},
        {"pukul 3.30 SORE", "15:30 pukul 3.30 SORE"},
        {"jam 11 sore", "23:00 jam 11 sore"},
        {"lari jam 6 pagi", "06:00 jam 6 pagi"},
        {"rapat 3:30 sore di kantor", "15:30 3:30 sore"},
        {"9:00 malam", "21:00 9:00 malam"},
        {"malam jam 8", "20:00 malam jam 8"},
        {"nanti malam jam 8 telepon", "20:00 nanti malam jam 8"},
        {"jam 8 malam ini", "20:00 jam 8 malam ini"},
        {"sore 3:30", "03:30 3:30"}, // only a "jam" time takes the word before it
        {"sore, jam 3", "03:00 jam 3"},
        {"malam ini nonton", "20:00 malam ini"},
        {"nanti sore rapat", "16:00 nanti sore"},
        {"nantinya sore", "16:00 sore"},
        {"jam 3 soreh", "03:00 jam 3"},
        {"jam 3 besok sore", "03:00 jam 3"},
        {"jamu 3 sore", "16:00 sore"},
        {"", "-"},
    };
    // An invalid time gives way to the next form: "jam 25 rapat 16:45" yields 16:45, and "jam 9:75
    // sore" is left with the default for "sore". Minutes need two digits, so "jam 7.5 pagi"
    // matches just "jam 7".
    for (const auto& c : cases)
        EXPECT_EQ(timeIn(c.text), c.expected) << c.text;

    // A word missing from the defaults still counts as a match and gets 09:00, even for "malam".
    EXPECT_EQ(timeIn("makan malam", {}), "09:00 malam");
    EXPECT_EQ(timeIn("siang", {{"siang", "whatever"}}), "whatever siang"); // returned unchecked
}
