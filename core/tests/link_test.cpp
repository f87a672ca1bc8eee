/*
 * Checks reading a link into its parts, decoding percent escapes, and building a link from query
 * items. The last test sends a value through build and parse to show that the two agree on the
 * encoding.
 */
#include "quillet/link.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(Link, Parse) {
    // The query is split before it is decoded, so a%26b%3Dc stays one value, a&b=c. A plus sign is
    // kept as it is, a name without an equals sign has no value, and a lone % is accepted as text.
    struct Case {
        std::string text;
        std::string scheme, host, path;
        std::vector<LinkQueryItem> items;
    } cases[] = {
        {"https://Maps.Apple.com/?q=Kopi+Senja&ll=-6.2,106.8",
         "https",
         "Maps.Apple.com",
         "/",
         {{"q", "Kopi+Senja"}, {"ll", "-6.2,106.8"}}},
        {"https://www.google.com/maps/place/Kopi%20Senja/@-6.1,106.8,17z?hl=id&flag",
         "https",
         "www.google.com",
         "/maps/place/Kopi Senja/@-6.1,106.8,17z",
         {{"hl", "id"}, {"flag", std::nullopt}}},
        {"http://h", "http", "h", "", {}},
        {"http://h/?", "http", "h", "/", {}},
        {"maps://?q=a%26b%3Dc", "maps", "", "", {{"q", "a&b=c"}}},
        {"whatsapp://send?phone=62812", "whatsapp", "send", "", {{"phone", "62812"}}},
        {"tel://+6281234567890", "tel", "+6281234567890", "", {}},
        // Characters a link may not hold are encoded before reading, as a person types them.
        {"https://maps.google.com/maps/place/Caf\xC3\xA9|x?q=a b",
         "https",
         "maps.google.com",
         "/maps/place/Caf\xC3\xA9|x",
         {{"q", "a b"}}},
        {"https://h/p?q=100%", "https", "h", "/p", {{"q", "100%"}}},
    };
    for (const auto& c : cases) {
        const auto link = Link::parse(c.text);
        ASSERT_TRUE(link) << c.text;
        EXPECT_EQ(link->scheme, c.scheme) << c.text;
        EXPECT_EQ(link->host, c.host) << c.text;
        EXPECT_EQ(link->path, c.path) << c.text;
        EXPECT_EQ(link->queryItems, c.items) << c.text;
    }
    // The text field holds the encoded form, while path and queryItems hold decoded text; a link
    // that needs no encoding keeps its text unchanged.
    EXPECT_EQ(Link::parse("https://h/a b")->text, "https://h/a%20b");
    EXPECT_EQ(Link::parse("https://maps.apple.com/?q=x")->text, "https://maps.apple.com/?q=x");
    for (const char* bad : {"", "://x", "http://a b:c/", "1http://x", "ht tp://x"}) {
        EXPECT_FALSE(Link::parse(bad)) << bad;
    }
}

TEST(Link, PercentDecode) {
    struct Case {
        std::string in;
        // One bad escape, or bytes that are not UTF-8, refuse the whole text. Decoding runs once:
        // %2541 gives %41, not A.
        std::optional<std::string> out;
    } cases[] = {
        {"", ""},
        {"a%20b+c", "a b+c"},
        {"%E2%80%A2%c3%a9", "\xE2\x80\xA2\xC3\xA9"},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"%zz", std::nullopt},
        {"ab%", std::nullopt},
        {"%FF", std::nullopt}, // not UTF-8
        {"%C3", std::nullopt}, // cut UTF-8 sequence
        {"%2541", "%41"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Link::percentDecode(c.in), c.out) << c.in;
    }
}

TEST(Link, BuildEncodesQueryValues) {
    // The characters & = # + and % must be escaped inside a value, or they could be read as part
    // of the link's structure or as a space. The comma in a coordinate pair stays readable.
    EXPECT_EQ(Link::build("maps", "", {{"ll", "-6.2,106.8"}, {"q", "Kopi Senja & Co=1+2#3 100%"}}),
              "maps://?ll=-6.2,106.8&q=Kopi%20Senja%20%26%20Co%3D1%2B2%233%20100%25");
    EXPECT_EQ(Link::build("maps", "", {{"q", "Caf\xC3\xA9"}}), "maps://?q=Caf%C3%A9");
    const auto link = Link::parse(Link::build("maps", "", {{"q", "a&b=c+d e"}}));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->queryItems, (std::vector<LinkQueryItem>{{"q", "a&b=c+d e"}}));
}
