/*
 * Checks how typed search text becomes an FTS match expression: quoted prefix terms joined by AND.
 * The rows fix the order of the steps: syntax characters go first, long words are cut, repeats are
 * dropped after the cut, and the number of terms is capped last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fts_match_expression.h"

namespace quillet {
namespace {

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// Pasted text must not turn into thousands of terms: each one more prefix scan of the index.
TEST(FtsMatchExpression, RepeatedTermsOnceAndTermsCappedInNumberAndLength) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    std::string words;
    std::string firstWords;
    for (int i = 1; i <= 12; ++i) {
        words += (i > 1 ? " w" : "w") + std::to_string(i);
        // Follows the constant, so the expected text adapts when the cap changes.
        if (i <= int(maximumSearchTerms))
            firstWords += std::string(i > 1 ? " AND " : "") + "\"w" + std::to_string(i) + "\"*";
    }
    // The length limit is 64 characters, here 16 × 4. The next two strings also hold 64 characters
    // but take 128 and 192 bytes, which shows that bytes are not what is counted.
    const std::string kopi64 = repeated("kopi", 16);
    const std::string e64 = repeated("\xC3\xA9", 64);  // é, two bytes each
    const std::string e64nfd = repeated("e\xCC\x81", 64); // e + combining acute: one character each
    const std::vector<Case> cases{
        {"two words", "kopi senja", R"("kopi"* AND "senja"*)"},
        {"a repeated word once", "kopi senja kopi kopi", R"("kopi"* AND "senja"*)"},
        {"case is the index's business", "Kopi kopi", R"("Kopi"* AND "kopi"*)"},
        {"repeated once its syntax is gone", "kopi \"kopi\" (kopi*)", R"("kopi"*)"},
        {"10,000 pasted characters of one word", repeated("a ", 5000), R"("a"*)"},
        {"first terms kept in order", words, firstWords},
        {"pieces without a word character take no term's place", repeated("- ", 100) + words, firstWords},
        {"a long word cut", repeated("kopi", 100), '"' + kopi64 + "\"*"},
        {"two long words alike at their start are one", repeated("kopi", 100) + " " + kopi64 + "x",
         '"' + kopi64 + "\"*"},
        {"cut by characters, not bytes", repeated("\xC3\xA9", 100), '"' + e64 + "\"*"},
        {"a character is never split", repeated("e\xCC\x81", 100), '"' + e64nfd + "\"*"},
        {"pieces without a word character are no terms", "- kopi -- senja", R"("kopi"* AND "senja"*)"},
        {"nothing left", "\"'*()", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ftsMatchExpression(c.text), c.expected);
    }
}

} // namespace
} // namespace quillet
