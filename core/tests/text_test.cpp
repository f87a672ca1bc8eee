/*
 * Checks the text helpers on input where bytes, UTF-16 units, code points and visible characters
 * disagree. Strings are spelled as UTF-8 byte escapes, so expected offsets can be counted by hand
 * and do not depend on the source file's encoding. The tests are independent of one another.
 */
#include "quillet/text.h"

#include <gtest/gtest.h>

using namespace quillet::text;

TEST(Text, Utf16RoundTripAndPositions) {
    // Bytes per character are 1, 2, 4, 1 and UTF-16 units 1, 1, 2, 1. Unit offset 2 is therefore
    // byte 1 + 2 = 3, and unit offset 4 is byte 7. An offset past the end clamps to the size.
    const std::string s = "a\xC3\xA9\xF0\x9F\x98\x80z"; // a é 😀 z
    EXPECT_EQ(utf16Length(s), 5u);
    EXPECT_EQ(toUtf8(toUtf16(s)), s);
    EXPECT_EQ(utf8OffsetFromUtf16(s, 2), 3u);
    EXPECT_EQ(utf8OffsetFromUtf16(s, 4), 7u);
    EXPECT_EQ(utf16OffsetFromUtf8(s, 7), 4u);
    EXPECT_EQ(utf8OffsetFromUtf16(s, 99), s.size());
}

TEST(Text, InvalidUtf8IsReplaced) {
    // The literal is split because a hex escape takes every hex digit that follows, and "b" is
    // one.
    EXPECT_FALSE(isValidUtf8("a\xFF"
                             "b"));
    EXPECT_EQ(sanitizeUtf8("a\xFF"
                           "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A surrogate without its partner has no UTF-8 form, so it becomes U+FFFD.
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, GraphemeClusters) {
    const std::string family =
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // ZWJ sequence
    const std::string decomposed = "e\xCC\x81";                                     // e + combining acute
    EXPECT_EQ(graphemeCount(family + decomposed + "x"), 3u);
    EXPECT_EQ(graphemePrefix(family + decomposed + "x", 2), family + decomposed);
    EXPECT_EQ(graphemePrefix("ab", 5), "ab");
    EXPECT_EQ(graphemeDropPrefix("abc", 1), "bc");
    EXPECT_EQ(graphemeCount(""), 0u);
}

TEST(Text, TrimSets) {
    struct Case {
        std::string in, both, spaces;
    } cases[] = {
        {" \t a b \n", "a b", "a b \n"},
        {"\xC2\xA0x\xE2\x80\xA8", "x", "x\xE2\x80\xA8"}, // NBSP (Zs), LINE SEPARATOR (Zl)
        {"\xC2\x85y\r", "y", "\xC2\x85y\r"},
        {"   ", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimWhitespaceAndNewlines(c.in), c.both) << c.in;
        // Trimming spaces only stops at a line break: " \t a b \n" keeps the blank before its
        // newline.
        EXPECT_EQ(trimWhitespace(c.in), c.spaces) << c.in;
    }
}

TEST(Text, FullCaseMappingIgnoresLocale) {
    EXPECT_EQ(uppercased("stra\xC3\x9F"
                         "e"),
              "STRASSE");
    EXPECT_EQ(lowercased("\xC4\xB0"), "i\xCC\x87"); // I with dot above, root locale
    EXPECT_EQ(lowercased("ISTANBUL"), "istanbul");
}

TEST(Text, CanonicalEquivalence) {
    const std::string composed = "Jos\xC3\xA9", decomposed = "Jose\xCC\x81";
    EXPECT_TRUE(canonicallyEqual(composed, decomposed));
    EXPECT_EQ(canonicalHash(composed), canonicalHash(decomposed));
    // Of equivalent spellings the first one seen is kept, byte for byte, and order is preserved.
    EXPECT_EQ(uniqueCanonical({decomposed, "x", composed}), (std::vector<std::string>{decomposed, "x"}));
    EXPECT_TRUE(containsCanonical({composed}, decomposed));
}

TEST(Text, ReplaceAllAndLineEnds) {
    EXPECT_EQ(replaceAll("a--b--", "--", "-"), "a-b-");
    // Replaced text is not scanned again; otherwise replacing "a" with "aa" would never end.
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(normalizeLineEnds("a\r\nb\rc\n"), "a\nb\nc\n");
}

TEST(Text, TrimmedViewsPointIntoTheArgument) {
    const std::string s = "\n a b\xC2\xA0";
    EXPECT_EQ(trimmedView(std::string_view(s)), "a b");
    // Two bytes are skipped, the newline and the space. The view borrows from `s`, so it is valid
    // only while `s` lives unchanged.
    EXPECT_EQ(trimmedView(std::string_view(s)).data(), s.data() + 2);
    const std::u16string u = u"\u2028x\t";
    EXPECT_EQ(trimmedView(std::u16string_view(u)), u"x");
}
