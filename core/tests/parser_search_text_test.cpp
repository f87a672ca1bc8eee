/*
 * Holds the parser's whole-word search to the results of an ICU regular expression, first on a
 * table of hand-picked cases and then on generated word and text pairs. A further test generates
 * texts and runs two of the parser's own patterns on them, requiring the cheap pre-tests to answer
 * yes wherever a pattern or the word search finds a match. Texts are written as UTF-8 and
 * converted before they are searched, so the ranges compared here count UTF-16 units, not bytes.
 * The random engines have fixed seeds, which makes a failing text come back on the next run.
 */
#include "parser_search_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include <unicode/regex.h>

#include "parser_steps.h"
#include "quillet/text.h"

using namespace quillet;

namespace {

// The whole-word search as a compiled pattern: what the word matcher must reproduce.
std::optional<Utf16Range> regexWholeWord(const std::string& word, const std::string& text) {
    const std::string trimmed = text::trimWhitespaceAndNewlines(word);
    // With nothing between the two lookarounds the pattern would match an empty range: for "  " in
    // "a  b" it would report position 2, between the spaces, instead of absent.
    if (trimmed.empty()) return std::nullopt;
    std::string escaped;
    for (unsigned char c : trimmed) {
        const bool asciiAlnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // ASCII punctuation is escaped, so "c++" becomes "c\+\+" and "a.b" cannot match "axb".
        // Letters and digits stay bare because a backslash would give some of them a meaning of
        // their own, and bytes from 0x80 up stay bare so that no UTF-8 sequence is split.
        if (c < 0x80 && !asciiAlnum && c != ' ') escaped += '\\';
        escaped += static_cast<char>(c);
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    // The lookarounds name ASCII characters alone, so é beside a word is a boundary, but (?i)
    // covers them too, and a character that folds to an ASCII letter counts as one. A plain \b
    // would not do, as it would demand a word character just outside words such as "(x)".
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8("(?i)(?<![A-Za-z0-9_])" + escaped + "(?![A-Za-z0-9_])"), 0, parseError,
        status));
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (!matcher->find()) return std::nullopt;
    // ICU reports indexes into the UTF-16 string with an exclusive end, so start and end minus
    // start form the range without conversion.
    const auto start = static_cast<std::size_t>(matcher->start(status));
    return Utf16Range{start, static_cast<std::size_t>(matcher->end(status)) - start};
}

std::string describe(const std::optional<Utf16Range>& r) {
    return r ? std::to_string(r->location) + "+" + std::to_string(r->length) : "absent";
}

} // namespace

TEST(ParserSearchText, WholeWordCases) {
    // The location counts from the start of the text: "telepon Budi_x lalu budi." gives 20 because
    // the underscore makes the Budi at 8 part of a longer word.
    struct Case {
        std::string word, text;
        std::optional<Utf16Range> expected;
    } cases[] = {
        {"jum'at", "rapat Jum'at pagi", Utf16Range{6, 6}},
        {"done", "undone", std::nullopt},
        {"done", "#done", Utf16Range{1, 4}},
        {"besok", "kirim #besok", Utf16Range{7, 5}},
        {"  ", "a  b", std::nullopt},
        {"hari ini", "hari  ini", std::nullopt},
        {"hari ini", "besok HARI INI", Utf16Range{6, 8}},
        {" budi\n", "telepon Budi_x lalu budi.", Utf16Range{20, 4}},
        {"web", "website web", Utf16Range{8, 3}},
        {"c++", "pakai c++ dan c", Utf16Range{6, 3}},
        {"a.b", "axb a.b", Utf16Range{4, 3}},
        {"a\\Eb", "x a\\Eb", Utf16Range{2, 4}},
        {"(x)", "f(x) (x)", Utf16Range{5, 3}},         // the boundary looks before the word
        {"Jos", "Jos\xC3\xA9", Utf16Range{0, 3}},      // é is no ASCII word character
        {"Jos\xC3\xA9", "jos\xC3\xA9x", std::nullopt}, // ...but x after it is
        {"strasse",
         "Stra\xC3\x9F"
         "e",
         Utf16Range{0, 6}}, // full folding: ß is ss
        {"stras",
         "Stra\xC3\x9F"
         "e",
         std::nullopt},                                    // never ends inside one folding
        {"\xC3\x9F", "SS", Utf16Range{0, 2}},              // ß folds to ss first
        {"\xE1\xBA\x9E", "ss \xC3\x9F", Utf16Range{0, 2}}, // ẞ too
        {"\xC4\xB1", "I", std::nullopt},                   // ı: one code point, simple folding
        {"kamis",
         "\xE2\x84\xAA"
         "amis",
         Utf16Range{0, 5}},               // KELVIN SIGN folds to k
        {"s", "\xC5\xBFs", std::nullopt}, // ſ is a boundary character under (?i)
        {"\xF0\x9F\x98\x80", "ok \xF0\x9F\x98\x80!", Utf16Range{3, 2}}, // a lone emoji, in UTF-16 units
        {"\xCE\xA3\xCE\xBF\xCF\x82", "\xCF\x83\xCE\xBF\xCF\x83",
         Utf16Range{0, 3}}, // final sigma folds to sigma
    };
    for (const auto& c : cases) {
        const ParserSearchText text(text::toUtf16(c.text));
        EXPECT_EQ(describe(text.findWord(c.word)), describe(c.expected)) << c.word << " in " << c.text;
        // The expression is held to the same table, so the generated comparison below does not
        // rest on an unchecked reference.
        EXPECT_EQ(describe(regexWholeWord(c.word, c.text)), describe(c.expected))
            << c.word << " in " << c.text;
    }
}

TEST(ParserSearchText, AgreesWithTheRegexOnGeneratedTexts) {
    const std::vector<std::string> pieces{
        "a",
        "B",
        "s",
        "S",
        "\xC3\x9F",
        "\xE1\xBA\x9E",
        "k",
        "\xE2\x84\xAA",
        "\xC5\xBF",
        "i",
        "I",
        "\xC4\xB0",
        "\xC4\xB1",
        "\xCF\x83",
        "\xCE\xA3",
        "\xCF\x82",
        "\xEF\xAC\x81",
        "f",
        "_",
        "1",
        " ",
        "-",
        ".",
        "'",
        "\xC3\xA9",
        "e\xCC\x81",
        "\xF0\x9F\x98\x80",
        "\xC2\xA0",
        "ab",
        "ss",
    };
    std::mt19937 random(20250310);
    auto pick = [&](int minCount, int maxCount) {
        std::string out;
        const int count = std::uniform_int_distribution<int>(minCount, maxCount)(random);
        for (int i = 0; i < count; ++i)
            out += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        return out;
    };
    int found = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::string text = pick(0, 9);
        const ParserSearchText prepared(text::toUtf16(text));
        for (int w = 0; w < 4; ++w) {
            // A word drawn as a lone space trims to nothing, and both searches must then say
            // absent.
            const std::string word = pick(1, 3);
            const auto expected = regexWholeWord(word, text);
            found += expected.has_value();
            ASSERT_EQ(describe(prepared.findWord(word)), describe(expected))
                << "'" << word << "' in '" << text << "'";
        }
    }
    EXPECT_GT(found, 500); // the generator does produce matches
}

// The parser skips a pattern when these cheap tests say it cannot match; they must never say so
// wrongly.
TEST(ParserSearchText, PrechecksNeverHideAMatch) {
    const std::vector<std::string> pieces{
        "ke",
        "KE",
        "\xE2\x84\xAA"
        "e",
        "dari",
        "sama",
        "\xC5\xBF"
        "ama",
        "dengan",
        " ",
        "\t",
        "\xC2\xA0",
        "\xE2\x80\x83",
        "5",
        "12",
        "\xD9\xA3",
        "mar",
        "Agustus",
        "sept",
        "\xC5\xBF"
        "ep",
        "mei",
        "x",
        "Budi",
        "-",
        "\n",
    };
    // Folded prefixes: "agu" covers "Agustus" and "sep" covers "sept".
    const std::vector<std::u16string> monthHeads{u"jan", u"feb", u"mar", u"apr", u"mei", u"may",
                                                 u"jun", u"jul", u"agu", u"ags", u"aug", u"sep",
                                                 u"okt", u"oct", u"nov", u"des", u"dec"};
    std::mt19937 random(7);
    int dayMonths = 0, prepositions = 0;
    for (int round = 0; round < 30000; ++round) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(1, 7)(random);
        for (int i = 0; i < count; ++i)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        const ParserSearchText prepared(text::toUtf16(text));
        const auto input = icu::UnicodeString::fromUTF8(text);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> dayMonth(
            ParserSteps::dayMonthRegex().matcher(input, status));
        // The check runs one way: a match requires a yes from the pre-test, while a yes without a
        // match costs the parser one wasted pattern run and is allowed.
        if (dayMonth->find()) {
            ++dayMonths;
            ASSERT_TRUE(prepared.hasDigitSpaceThen(monthHeads)) << text;
        }
        std::unique_ptr<icu::RegexMatcher> natural(
            ParserSteps::naturalPersonRegex().matcher(input, status));
        if (natural->find()) {
            ++prepositions;
            const bool any =
                prepared.foldedContainsBeforeSpace(u"ke") || prepared.foldedContainsBeforeSpace(u"dari") ||
                prepared.foldedContainsBeforeSpace(u"sama") || prepared.foldedContainsBeforeSpace(u"dengan");
            ASSERT_TRUE(any) << text;
        }
        // The same one-way rule written as an or: either the pre-test says the word may occur, or
        // the search must not find it.
        for (const char* word : {"ke", "sama", "Budi", "sept", "x5"})
            ASSERT_EQ(prepared.mayHoldWord(word) || !prepared.findWord(std::string_view(word)), true) << text;
    }
    // These floors keep the test from passing on texts where the patterns hardly match.
    EXPECT_GT(dayMonths, 100);
    EXPECT_GT(prepositions, 100);
}
