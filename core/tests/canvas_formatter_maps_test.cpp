#include "quillet/canvas_formatter.h"
#include "quillet/item_location.h"
#include "quillet/link.h"

#include <gtest/gtest.h>

using namespace quillet;
using F = QuilletCanvasFormatter;

namespace {

// Returns an optional, so that rows with a location and rows with std::nullopt fit the same field.
std::optional<ItemLocation> loc(std::string label, std::string target) {
    return ItemLocation{std::move(label), std::move(target)};
}

} // namespace

// The result keeps the digits as typed and drops only the blanks: "-6.20880" does not lose its
// zero. Latitude runs to 90 and longitude to 180 in both directions, limits included, so "90,-180"
// passes and "180.0001" fails. A plus sign, a semicolon or a second dot refuses the pair.
TEST(MapLinks, ParseValidCoords) {
    struct Case {
        std::string text;
        std::optional<std::string> coords;
    } cases[] = {
        {"-6.2088, 106.8456", "-6.2088,106.8456"},
        {" 90 ,-180 ", "90,-180"},
        {"-6.20880,106.80", "-6.20880,106.80"},
        {"91, 10", std::nullopt},
        {"10, 180.0001", std::nullopt},
        {"1.5.2, 3", std::nullopt},
        {"-6.2;106.8", std::nullopt},
        {"+6.2,106.8", std::nullopt},
        {"\xD9\xA1,\xD9\xA2", std::nullopt}, // Arabic-Indic digits match \d but are no number
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::parseValidCoords(c.text), c.coords) << c.text;
    }
}

// A pasted pair keeps its typed form as label and gets the compact form as target. For links, the
// label comes from a parameter or the place segment, with a general name if there is none.
// Coordinates out of range, such as ll=99,10, leave the whole link as target. Text with blanks
// inside a link, other schemes and hosts that merely contain a map host's name give nothing.
TEST(MapLinks, ParseMapsPaste) {
    // The Apple rows show that parameter names ignore case, that brackets are removed from a
    // label, and that a malformed escape stays: "100%25%zz" reads "100%%zz".
    const std::string apple = "https://maps.apple.com/";
    // The place segment supplies the label, and the first two numbers after "@" the target; "17z"
    // is ignored. Segments are split before decoding, so "AC%2FDC" stays one name with a slash in
    // it.
    const std::string gmaps = "https://www.google.com/maps/place/Monas/@-6.1754,106.8272,17z";
    struct Case {
        std::string text;
        std::optional<ItemLocation> location;
    } cases[] = {
        {"-6.2088, 106.8456", loc("-6.2088, 106.8456", "-6.2088,106.8456")},
        {"91, 10", std::nullopt},
        {"-6.2,\n106.8", std::nullopt},
        {"-6.2,106.8\n", loc("-6.2,106.8", "-6.2,106.8")},
        {"", std::nullopt},
        {apple + "?q=Kopi+Senja&ll=-6.2,106.8", loc("Kopi Senja", "-6.2,106.8")},
        {apple + "?ll=-6.2,106.8", loc("Lokasi Apple Maps", "-6.2,106.8")},
        {apple + "?q=Warung&ll=99,10", loc("Warung", apple + "?q=Warung&ll=99,10")},
        {apple + "?NAME=Kopi%2BSenja%20%5B1%5D&sll=1,2", loc("Kopi Senja 1", "1,2")},
        {apple + "?q=&address=Jl.+Sudirman%2C+1",
         loc("Jl. Sudirman, 1", apple + "?q=&address=Jl.+Sudirman%2C+1")},
        {"https://www.maps.apple.com/?q=100%25%zz",
         loc("100%%zz", "https://www.maps.apple.com/?q=100%25%zz")},
        {"HTTPS://MAPS.APPLE.COM/?ll=1,2", loc("Lokasi Apple Maps", "1,2")},
        {gmaps, loc("Monas", "-6.1754,106.8272")},
        {"https://maps.google.com/maps/place/Kopi+Senja/data",
         loc("Kopi Senja", "https://maps.google.com/maps/place/Kopi+Senja/data")},
        {"https://www.google.co.id/maps/place/Monas/@99.1,1.5",
         loc("Monas", "https://www.google.co.id/maps/place/Monas/@99.1,1.5")},
        // Country hosts read like the main one; a place name is one path segment as written.
        {"https://maps.google.co.id/maps/place/Monas/@-6.1754,106.8272,17z",
         loc("Monas", "-6.1754,106.8272")},
        {"https://maps.google.co.id/?q=Kopi+Senja",
         loc("Kopi Senja", "https://maps.google.co.id/?q=Kopi+Senja")},
        {"https://www.google.co.id/maps?q=-6.2,106.8", loc("-6.2,106.8", "-6.2,106.8")},
        {"https://google.de/maps/place/Brandenburger+Tor",
         loc("Brandenburger Tor", "https://google.de/maps/place/Brandenburger+Tor")},
        {"https://www.google.com/maps/place/AC%2FDC+Bar/@-6.1,106.1", loc("AC/DC Bar", "-6.1,106.1")},
        {"https://www.google.com/maps/place/Caf%C3%A9+1%2B1/@-6.1,106.1", loc("Caf\u00e9 1+1", "-6.1,106.1")},
        {"https://maps.google.com.au/maps/place/Opera/@-33.85,151.21", loc("Opera", "-33.85,151.21")},
        {"https://maps.google.co.id.evil.example/maps/place/X", std::nullopt},
        {"https://www.google.com/maps?q=-6.2,106.8", loc("-6.2,106.8", "-6.2,106.8")},
        {"https://www.google.com/maps/search/?query=Kopi%20Senja&x=@-6.1,106.1",
         loc("Kopi Senja", "-6.1,106.1")},
        {"https://google.com/maps/@-6.1,106.1,15z", loc("Lokasi Maps", "-6.1,106.1")},
        {"https://google.com/maps", loc("Lokasi Maps", "https://google.com/maps")},
        {"https://maps.app.goo.gl/AbC123", loc("Lokasi Maps", "https://maps.app.goo.gl/AbC123")},
        {"https://goo.gl/maps/AbC123", loc("Lokasi Maps", "https://goo.gl/maps/AbC123")},
        {"https://goo.gl/xyz", std::nullopt},
        {"https://www.google.com/search?q=monas", std::nullopt},
        {"https://example.com/maps/place/Monas", std::nullopt},
        {"https://notgoogle.com/maps", std::nullopt},
        {"https://maps.apple.com/?q=a b", std::nullopt},
        {"ftp://maps.apple.com/?q=x", std::nullopt},
        {"maps.apple.com/?q=x", std::nullopt},
        {"https:///maps", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::parseMapsPaste(c.text), c.location) << c.text;
    }
}

// The target decides the form. A link passes through trimmed, coordinates go into ll with the
// label as q, and other text becomes q by itself. The label steps in for an empty target, and
// coordinates for an empty label; with both blank there is no link.
TEST(MapLinks, AppleMapsURL) {
    struct Case {
        std::string label, target;
        std::optional<std::string> link;
    } cases[] = {
        {"x", " https://maps.apple.com/?q=a ", "https://maps.apple.com/?q=a"},
        {"x", "HTTP://example.com/a", "HTTP://example.com/a"},
        {"x", "Maps://?q=a", "Maps://?q=a"},
        {"", "-6.2,106.8", "maps://?ll=-6.2,106.8&q=-6.2,106.8"},
        {" Kantor ", "-6.2, 106.8", "maps://?ll=-6.2,106.8&q=Kantor"},
        {"Kantor", "Monas", "maps://?q=Monas"},
        {"Pasar Baru & Co", "", "maps://?q=Pasar%20Baru%20%26%20Co"},
        {" ", "\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::appleMapsURL(c.label, c.target), c.link) << c.label << " / " << c.target;
    }
    EXPECT_EQ((ItemLocation{"Kantor", "Monas"}.appleMapsURL()), "maps://?q=Monas");
    // Parsing the built link again shows that the comma in ll survives and that the two parameters
    // stay separate and in order.
    const auto built = Link::parse(*F::appleMapsURL("Kantor", "-6.2,106.8"));
    // Stops the test here if parsing failed, since the next line dereferences the result.
    ASSERT_TRUE(built);
    EXPECT_EQ(built->queryItems, (std::vector<LinkQueryItem>{{"ll", "-6.2,106.8"}, {"q", "Kantor"}}));
}

// Labels and targets are trimmed and compared without regard to case, so "rumah|X" and "Rumah|x "
// repeat the first location, whose spelling is kept. A blank label is skipped, a missing target
// gives an empty one, and a line break in a label becomes a space.
TEST(MapLinks, ExtractLocations) {
    EXPECT_EQ(F::extractLocations({"[[loc:Rumah|x]] [[loc:rumah|X]]", "", "[[loc: |x]] [[loc:Kantor]]",
                                   "[[loc:Rumah|x ]] [[loc:Pasar\nBaru|-6.2,106.8]]"}),
              (std::vector<ItemLocation>{{"Rumah", "x"}, {"Kantor", ""}, {"Pasar Baru", "-6.2,106.8"}}));
    // The token leaves one space behind, which keeps the words on either side apart.
    EXPECT_EQ(F::stripLocTokens("a[[loc:Rumah|https://x.id]]b"), "a b");
    EXPECT_EQ(F::stripLocTokens(""), "");
}

TEST(MapLinks, ExtractURLs) {
    EXPECT_EQ(F::extractURLs({"Lihat https://a.id/x. Lalu (http://b.id/y), dan \"https://c.id/z?a=1!\"", "",
                              "lagi https://a.id/x, [[loc:Kantor|https://d.id/p]] <https://e.id>",
                              "HTTPS://f.id https://g.id/#top?"}),
              (std::vector<std::string>{"https://a.id/x", "http://b.id/y", "https://c.id/z?a=1",
                                        "https://e.id", "https://g.id/#top"}));
}

// A closing bracket belongs to the link only if an opening one inside the link matches it.
// "Monas_(Jakarta))" therefore loses just its last bracket, and in "x),lalu" the unmatched bracket
// ends the link midway. Trailing stops, quotation marks and ellipses are dropped repeatedly, so
// "x..." and "x?!" both give "x".
TEST(MapLinks, ExtractURLsBracketsAndTrailingPunctuation) {
    struct Case {
        const char* text;
        const char* link;
    } cases[] = {
        {"https://id.wikipedia.org/wiki/Monumen_Nasional_(Indonesia)",
         "https://id.wikipedia.org/wiki/Monumen_Nasional_(Indonesia)"},
        {"(lihat https://id.wikipedia.org/wiki/Monas_(Jakarta))",
         "https://id.wikipedia.org/wiki/Monas_(Jakarta)"},
        {"(lihat https://a.id/x)", "https://a.id/x"},
        {"(https://a.id/x),lalu", "https://a.id/x"},
        {"https://a.id/x(y)z.", "https://a.id/x(y)z"},
        {"https://a.id/x(", "https://a.id/x("},
        {"https://a.id/x...", "https://a.id/x"},
        {"\u00abhttps://a.id/x\u00bb", "https://a.id/x"},
        {"\u201chttps://a.id/x\u201d", "https://a.id/x"},
        {"\u2018https://a.id/x\u2019.", "https://a.id/x"},
        {"https://a.id/x\u2026", "https://a.id/x"},
        {"\u300chttps://a.id/x\u3002", "https://a.id/x"},
        {"https://a.id/x\u3001y", "https://a.id/x\u3001y"}, // only at the end
        {"https://a.id/x?!", "https://a.id/x"},
        {"https://a.id/x).", "https://a.id/x"},
    };
    // Each text is passed as a list of one, and exactly one link must come back.
    for (const auto& c : cases)
        EXPECT_EQ(F::extractURLs({c.text}), std::vector<std::string>{c.link}) << c.text;
}
