#include "quillet/deterministic_local_parser.h"

#include <gtest/gtest.h>

#include "quillet/ids.h"
#include "quillet/text.h"

using namespace quillet;
using Parser = DeterministicLocalParser;

namespace {

// "yyyy-MM-dd" and the matched text, or "-" when nothing was found.
std::string dateIn(const std::string& text, const std::string& today = "2025-03-10") {
    const auto ymd = *QuilletIDs::parseYMD(today);
    const auto match = Parser::extractDate(text, *QuilletIDs::dateFromYMD(ymd.year, ymd.month, ymd.day), ymd);
    if (!match) return "-";
    const auto units = text::toUtf16(text);
    return QuilletIDs::ymdString(match->day) + " " +
           text::toUtf8(std::u16string_view(units).substr(match->range.location, match->range.length));
}

const Parser::TimeDefaults kAppDefaults{
    {"pagi", "09:00"}, {"siang", "13:00"}, {"sore", "16:00"}, {"malam", "20:00"}};

std::string timeIn(const std::string& text, const Parser::TimeDefaults& defaults = kAppDefaults) {
    const auto match = Parser::extractTime(text, defaults);
    if (!match) return "-";
    const auto units = text::toUtf16(text);
    return match->time + " " +
           text::toUtf8(std::u16string_view(units).substr(match->range.location, match->range.length));
}

} // namespace

TEST(ParserDates, RelativeDaysMonthsTglAndWeekdays) {
    struct Case {
        const char* text;
        const char* expected;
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
    for (const auto& c : cases)
        EXPECT_EQ(dateIn(c.text, c.today), c.expected) << c.text << " @" << c.today;
}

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
        {"jam 7 pagi", "07:00 jam 7"},
        // An afternoon or evening word right after the hour moves it past noon.
        {"rapat jam 3 sore", "15:00 jam 3"},
        {"jam 7 malam", "19:00 jam 7"},
        {"jam 2 malam", "02:00 jam 2"},
        {"jam 12 malam", "12:00 jam 12"},
        {"jam 1 siang", "13:00 jam 1"},
        {"jam 5 siang", "05:00 jam 5"},
        {"pukul 3.30 SORE", "15:30 pukul 3.30"},
        {"jam 11 sore", "23:00 jam 11"},
        {"jam 3 soreh", "03:00 jam 3"},
        {"jam 3 besok sore", "03:00 jam 3"},
        {"jamu 3 sore", "16:00 sore"},
        {"", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeIn(c.text), c.expected) << c.text;

    EXPECT_EQ(timeIn("makan malam", {}), "09:00 malam");
    EXPECT_EQ(timeIn("siang", {{"siang", "whatever"}}), "whatever siang"); // returned unchecked
}
