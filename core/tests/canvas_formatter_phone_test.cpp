/*
 * Pins down how the formatter turns loosely typed phone numbers into a canonical digit string, a
 * display form and tel or WhatsApp links, and how it cleans the aliases of a person. Display and
 * links rest on the same normalisation, so a change to the leading-zero or length rules moves the
 * results of several tests here. The calls are static and share no state. The tables use EXPECT
 * with the input as message, so one wrong row does not hide the rows after it.
 */
#include "quillet/canvas_formatter.h"

#include <gtest/gtest.h>

using quillet::QuilletCanvasFormatter;

// A leading "0" is replaced by "62", so 0812-3456-7890 gives 62 + 81234567890, while "0062"
// shrinks to "62". A plus sign switches the rewrite off, which is why +0812345678 keeps its zero.
// The result must have 7 to 15 characters: 123456 and a run of 16 digits both give the empty
// string, which stands for "no usable number".
TEST(PhoneNormalize, CanonicalDigits) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {" 0812-3456-7890 ", "6281234567890"},
        {"+62 812 3456 7890", "6281234567890"},
        {"(021) 123 4567", "62211234567"},
        {"+0812345678", "0812345678"}, // already international: no rewrite
        {"0062812345678", "62812345678"},
        {"0012", ""}, // becomes 62012, too short
        {"1234567", "1234567"},
        {"123456", ""},
        {"123456789012345", "123456789012345"},
        {"1234567890123456", ""},
        {"", ""},
        {"abc", ""},
        {" \n ", ""},
        {"+", ""},
        {"0", ""},
        // Other scripts' digits pass unchanged: Arabic-Indic ٠٨١٢٣٤٥٦٧ keeps its leading
        // zero because only ASCII "0" is rewritten.
        {"\xD9\xA0\xD9\xA8\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7",
         "\xD9\xA0\xD9\xA8\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7"},
        // A superscript and a fraction are number characters too.
        {"08123456\xC2\xB2\xC2\xBD", "628123456\xC2\xB2\xC2\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuilletCanvasFormatter::normalizePhoneWA(c.in), c.out) << c.in;
    }
}

// The limit of 7 to 15 applies to characters as a reader sees them. A count of bytes would find 21
// in the first number and reject it. In the second the combining tilde is no digit itself, yet it
// must stay attached to its 1 in the result.
TEST(PhoneNormalize, LengthCountsCharactersNotBytes) {
    // Seven Devanagari digits are 21 bytes but seven characters.
    const std::string devanagari7 = "\xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xA9\xE0\xA5\xAA\xE0\xA5\xAB\xE0\xA5\xAC"
                                    "\xE0\xA5\xAD";
    EXPECT_EQ(QuilletCanvasFormatter::normalizePhoneWA(devanagari7), devanagari7);
    // A digit with a combining mark is one character.
    const std::string marked = "1\xCC\x83"
                               "234567";
    EXPECT_EQ(QuilletCanvasFormatter::normalizePhoneWA(marked), marked);
}

// A "(0)" after the country code has to go before the digits are joined, or +44 (0)20 would become
// 44020. In (021) the zero belongs to the area code, stays, and is then rewritten to 62 like
// another leading zero. An extension is cut at its marker, since its digits would otherwise
// lengthen the number: 0812 3456 7890 x12 must not end in 789012.
TEST(PhoneNormalize, TrunkZeroAndExtensionAreNoDigits) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"+62 (0) 812-3456-7890", "6281234567890"},  {"+44 (0)20 7946 0958", "442079460958"},
        {"(021) 123 4567", "62211234567"}, // an area code in brackets is no trunk
        {"0812-3456-7890 ext. 12", "6281234567890"}, {"0812-3456-7890 EXT 12", "6281234567890"},
        {"0812 3456 7890 x12", "6281234567890"},     {"0812 3456 7890#12", "6281234567890"},
        {"0812 3456 7890;ext=12", "6281234567890"},  {"0812 3456 7890,,12", "6281234567890"},
        {"x 0812 3456 7890", "6281234567890"}, // nothing to cut before the number
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuilletCanvasFormatter::normalizePhoneWA(c.in), c.out) << c.in;
    }
}

// The number is normalised first, then an Indonesian one is grouped as 3-4-rest after +62:
// 081234567 becomes 6281234567 and then 812-3456-7. With six digits after the 62, as in 62812345,
// no groups are made, and other countries get a plain plus and digits. Text that holds no number
// comes back trimmed, so a label such as Kantor survives.
TEST(PhoneDisplay, Forms) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"6281234567890", "+62 812-3456-7890"}, {"081234567", "+62 812-3456-7"}, {"62812345", "+62812345"},
        {"+1 415 555 0100", "+14155550100"},    {" Kantor ", "Kantor"},          {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuilletCanvasFormatter::formatPhoneDisplay(c.in), c.out) << c.in;
    }
}

// Links need ASCII digits, though normalizePhoneWA itself leaves other scripts alone. The
// conversion must therefore precede the leading-zero rewrite, or an Arabic-Indic zero would stay
// in the link. Input without a usable number, 123 being too short, gives a result that tests false
// instead of a link with an empty number.
TEST(PhoneLinks, BuiltFromNormalisedNumber) {
    EXPECT_EQ(QuilletCanvasFormatter::telURL("0812 3456 7890"), "tel://+6281234567890");
    EXPECT_EQ(QuilletCanvasFormatter::whatsappURL("0812 3456 7890"), "whatsapp://send?phone=6281234567890");
    EXPECT_EQ(QuilletCanvasFormatter::whatsappWebURL("0812 3456 7890"), "https://wa.me/6281234567890");
    // Arabic-Indic and full-width digits link like their ASCII form.
    for (const char* other : {"\xD9\xA0\xD9\xA8\xD9\xA1\xD9\xA2 \xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6 "
                              "\xD9\xA7\xD9\xA8\xD9\xA9\xD9\xA0",
                              "\xEF\xBC\x90\xEF\xBC\x98\xEF\xBC\x91\xEF\xBC\x92 \xEF\xBC\x93\xEF\xBC\x94"
                              "\xEF\xBC\x95\xEF\xBC\x96 \xEF\xBC\x97\xEF\xBC\x98\xEF\xBC\x99\xEF\xBC\x90",
                              "\xEF\xBC\x8B"
                              "62 812 3456 7890"}) {
        EXPECT_EQ(QuilletCanvasFormatter::telURL(other), "tel://+6281234567890") << other;
        EXPECT_EQ(QuilletCanvasFormatter::whatsappURL(other), "whatsapp://send?phone=6281234567890") << other;
        EXPECT_EQ(QuilletCanvasFormatter::whatsappWebURL(other), "https://wa.me/6281234567890") << other;
    }
    for (const char* none : {"", "abc", "123"}) {
        EXPECT_FALSE(QuilletCanvasFormatter::telURL(none)) << none;
        EXPECT_FALSE(QuilletCanvasFormatter::whatsappURL(none)) << none;
        EXPECT_FALSE(QuilletCanvasFormatter::whatsappWebURL(none)) << none;
    }
}

// The trimmed, lowercased name comes first and the aliases follow in their given order, without
// repeats. One-character entries are dropped, counted as characters: the single É takes two bytes
// and still goes. Generic forms of address such as "mas" or "om" are dropped when they stand alone
// but kept inside a longer alias, so "Om Jon" survives as "om jon".
TEST(PersonAliases, Cleaning) {
    using V = std::vector<std::string>;
    struct Case {
        std::string name;
        V aliases, out;
    } cases[] = {
        {" Budi ", {"Pak Budi", "BUDI", "b", "mas", " Kurir "}, {"budi", "pak budi"}},
        {"Om", {"Om Jon"}, {"om jon"}},
        {"X", {"xy", "XY", " xy\n"}, {"xy"}},
        // Canonically equivalent spellings are one alias: precomposed and decomposed é.
        {"Andr\xC3\xA9", {"andre\xCC\x81", "\xC3\x89"}, {"andr\xC3\xA9"}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuilletCanvasFormatter::cleanPersonAliases(c.name, c.aliases), c.out) << c.name;
    }
    // Fails when the list of generic words grows or shrinks, so that such a change is made on
    // purpose.
    EXPECT_EQ(QuilletCanvasFormatter::genericSkipAliases().size(), 19u);
}
