/*
 * Pins the word tables, regular expressions and word search that the parser's steps are built on,
 * apart from the parser itself. Pattern rows go through firstGroup, which returns a capture of the
 * first match as UTF-8, so a row can check what is captured as well as whether anything matches.
 * The limits on name and tag length are tested in composed and decomposed text.
 */
#include "parser_steps.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quillet;
using Parser = ParserSteps;

namespace {

// Group `group` of the first match, or "-" when the pattern finds nothing.
std::string firstGroup(const icu::RegexPattern& pattern, const std::string& text, int group) {
    // An ICU matcher keeps a reference to its input instead of copying it, so input must be a
    // named variable that outlives the matcher. group() is valid only after a successful find().
    UErrorCode status = U_ZERO_ERROR;
    const auto input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (!matcher->find()) return "-";
    std::string out;
    matcher->group(group, status).toUTF8String(out);
    return out;
}

} // namespace

TEST(ParserVocabulary, TablesKeepTheirOrderAndSize) {
    EXPECT_EQ(Parser::monthMap().size(), 29u);
    EXPECT_EQ(Parser::weekdayOrder().size(), 15u);
    // Friday carries 4, which fits days counted from Monday as 0; month numbers start at 1, with
    // agustus as 8.
    EXPECT_EQ(Parser::weekdayOrder()[5], (std::pair<std::string, int>{"jum'at", 4}));
    EXPECT_EQ(Parser::actionVerbs().size(), 43u);
    EXPECT_EQ(Parser::actionVerbs()[8], "follow up");
    EXPECT_EQ(Parser::monthNumber("agustus"), 8);
    EXPECT_EQ(Parser::monthNumber("august"), std::nullopt);
    EXPECT_EQ(Parser::monthNumber("Mei"), std::nullopt); // keys are lower-case
}

TEST(ParserVocabulary, FixedPatterns) {
    struct Case {
        const icu::RegexPattern& pattern;
        const char* text;
        // 0 is the whole match. Rows expecting "-" never use it, since firstGroup returns before
        // reading a group.
        int group;
        // A tag or @name needs at least two characters, and a longer tag is cut at 25, here after
        // "y". The captured name keeps a final dot, as in "budi.". The pattern that unwraps quotes
        // reaches across line breaks.
        const char* expected;
    } cases[] = {
        {Parser::dayMonthRegex(), "tgl 5 Agustus", 2, "Agustus"},
        {Parser::dayMonthRegex(), "12 sept", 2, "sept"},
        {Parser::dayMonthRegex(), "12 september", 2, "september"},
        {Parser::dayMonthRegex(), "5 agust", 0, "-"},
        {Parser::dayMonthRegex(), "x5 mei", 0, "-"},
        {Parser::explicitPersonRegex(), "cc @budi.", 1, "budi."},
        {Parser::explicitPersonRegex(), "a@b", 0, "-"},
        {Parser::explicitPersonRegex(), "@b", 0, "-"},
        {Parser::explicitCategoryRegex(), "#x", 0, "-"},
        {Parser::explicitCategoryRegex(), "#abcdefghijklmnopqrstuvwxyz0", 1, "abcdefghijklmnopqrstuvwxy"},
        {Parser::explicitCategoryRegex(), "a#kerja", 0, "-"},
        {Parser::standaloneHMRegex(), "12:30:45", 0, "-"},
        {Parser::standaloneHMRegex(), "a12:30", 0, "-"},
        {Parser::standaloneHMRegex(), "jam 9:05", 0, "9:05"},
        {Parser::standaloneHMRegex(), "24:00", 0, "-"},
        {Parser::bang2Regex(), "server down!!", 0, "-"},
        {Parser::bang2Regex(), "!!! server", 0, "-"},
        {Parser::bang2Regex(), "!! server", 0, "!!"},
        {Parser::bang1Regex(), "a ! b", 0, "!"},
        {Parser::naturalPersonRegex(), "rapat dengan IBU Sari", 1, "IBU"},
        {Parser::naturalPersonRegex(), "rapat dengan IBU Sari", 2, "Sari"},
        {Parser::naturalPersonRegex(), "kirim ke budi", 0, "-"},
        {Parser::quoteSpanRegex(), "say \"\" and \"x\ny\"", 0, "\"\""},
        {Parser::unwrapQuotesRegex(), "say \"x\ny\"", 1, "x\ny"},
        {Parser::trailingPrepRegex(), "kirim laporan KE", 0, " KE"},
        {Parser::trailingPrepRegex(), "kirim ke laporan", 0, "-"},
        {Parser::multiSpaceRegex(), "a \n b", 0, " \n "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstGroup(c.pattern, c.text, c.group), c.expected) << c.text;
}

// A letter's combining marks do not count towards a name's or a tag's length, so the limits are
// the same in NFC and NFD and a cut never falls between a letter and its accent.
TEST(ParserVocabulary, LengthLimitsCountLettersNotMarks) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::string nfd = "e\u0301";
    struct Case {
        const icu::RegexPattern& pattern;
        // An owned string, since these texts are built at run time and a pointer into a temporary
        // would dangle.
        std::string text;
        int group;
        // An overlong tag is cut to 25 letters and an overlong @name to 31, but a name without @
        // is refused outright: "Z" plus 24 letters matches, "Z" plus 25 does not.
        std::string expected;
    } cases[] = {
        {Parser::explicitCategoryRegex(), "#" + repeat(nfd, 26), 1, repeat(nfd, 25)},
        {Parser::explicitCategoryRegex(), "#" + repeat("é", 26), 1, repeat("é", 25)},
        {Parser::explicitCategoryRegex(), "#e\u0301", 0, "-"},
        {Parser::explicitPersonRegex(), "@" + repeat("o\u0308", 32), 1, repeat("o\u0308", 31)},
        {Parser::explicitPersonRegex(), "@\u0301ab", 0, "-"},
        {Parser::naturalPersonRegex(), "sama Z" + repeat(nfd, 24), 2, "Z" + repeat(nfd, 24)},
        {Parser::naturalPersonRegex(), "sama Z" + repeat(nfd, 25), 0, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstGroup(c.pattern, c.text, c.group), c.expected) << c.text;
}

TEST(ParserVocabulary, WordBoundarySearch) {
    // The range is start and length, unlike the start and end of removeSpans: "rapat " takes 6
    // units and "Jum'at" is 6 long. Case is ignored.
    EXPECT_EQ(Parser::wordBoundarySearch("jum'at", "rapat Jum'at pagi"), (Utf16Range{6, 6}));
    EXPECT_EQ(Parser::wordBoundarySearch("done", "undone"), std::nullopt);
    // A blank term finds nothing, even in text that contains two spaces.
    EXPECT_EQ(Parser::wordBoundarySearch("  ", "a  b"), std::nullopt);
    EXPECT_EQ(Parser::wordBoundarySearch("hari ini", "hari  ini"), std::nullopt);
    // Positions count UTF-16 units: the emoji before the word takes two.
    EXPECT_EQ(Parser::wordBoundarySearch("besok", "\xF0\x9F\x98\x80 #besok"), (Utf16Range{4, 5}));
}
