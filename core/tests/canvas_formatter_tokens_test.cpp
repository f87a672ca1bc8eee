#include "quillet/canvas_formatter.h"

#include <gtest/gtest.h>

using namespace quillet;
using Seg = CanvasSegment;
using Tok = CanvasToken;
using F = QuilletCanvasFormatter;

TEST(CanvasTokens, ParseSegments) {
    struct Case {
        std::string body;
        std::vector<Seg> segments;
    } cases[] = {
        {"", {}},
        {"  ", {Seg::text("  ")}},
        {"a[[tag:done]]b", {Seg::text("a"), Seg::token(Tok::tag("done")), Seg::text("b")}},
        {"[[tag:waiting:besok]]", {Seg::token(Tok::tag("waiting", "besok"))}},
        {"[[tag:x:]]", {Seg::token(Tok::tag("x", ""))}},
        {"[[tag:Done]] [[tag:a1]]", {Seg::text("[[tag:Done]] [[tag:a1]]")}},
        {"[[file:a1|notes|final.md]]", {Seg::token(Tok::file("a1", "notes|final.md"))}},
        {"[[file:a1|x]y]]", {Seg::text("[[file:a1|x]y]]")}},
        {"[[loc:Kantor]]", {Seg::token(Tok::location("Kantor", ""))}},
        {"[[loc:Kantor|]]", {Seg::token(Tok::location("Kantor", ""))}},
        {"[[goal:g|G]][[goal:h|H]]", {Seg::token(Tok::goal("g", "G")), Seg::token(Tok::goal("h", "H"))}},
        {"x [[person:p1|Budi]]\n[[goal:g1",
         {Seg::text("x "), Seg::token(Tok::person("p1", "Budi")), Seg::text("\n[[goal:g1")}},
        // Fields may hold line breaks and "[" and are taken as they stand.
        {"[[goal: g [x\ny| T ]]", {Seg::token(Tok::goal(" g [x\ny", " T "))}},
        // Positions are UTF-16: text around astral characters is cut at the right places.
        {"\xF0\x9F\x98\x80[[tag:pin]]\xC3\xA9",
         {Seg::text("\xF0\x9F\x98\x80"), Seg::token(Tok::tag("pin")), Seg::text("\xC3\xA9")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::parseSegments(c.body), c.segments) << c.body;
    }
}

TEST(CanvasTokens, WrittenForm) {
    struct Case {
        Tok token;
        std::string markup;
    } cases[] = {
        {Tok::file("a1", "notes|final.md"), "[[file:a1|notes|final.md]]"},
        {Tok::tag("done"), "[[tag:done]]"},
        {Tok::tag("waiting", "besok"), "[[tag:waiting:besok]]"},
        {Tok::goal("g1", "Lari pagi"), "[[goal:g1|Lari pagi]]"},
        {Tok::location("", ""), "[[loc:Lokasi]]"},
        {Tok::location("  Pasar [baru] ", "a|b"), "[[loc:Pasar baru|a b]]"},
        {Tok::location("Kantor", " \n "), "[[loc:Kantor]]"},
        {Tok::person("p1", ""), "[[person:p1|Kontak]]"},
        {Tok::person("", "Budi"), "@Budi"},
        {Tok::person(" p2 ", " Sari\n[x] "), "[[person:p2|Sari x]]"},
        // Parts that would end or break the token are cleaned; a "|" in a file name stays.
        {Tok::file("a1", "x]]y"), "[[file:a1|x y]]"},
        {Tok::file("a|1", "a\r\nb"), "[[file:a 1|a b]]"},
        {Tok::goal("g1", "[[tag:done]]"), "[[goal:g1|[tag:done ]]"},
        {Tok::tag("note", "a]b\nc"), "[[tag:note:a b c]]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.token.markdownString(), c.markup) << c.markup;
    }
    EXPECT_EQ(F::parseSegments("@Budi"), std::vector<Seg>{Seg::text("@Budi")});
}

// Every kind of token, written with hostile names, reads back as one token of the same kind whose
// parts are the written (cleaned) ones, and writing that again changes nothing.
TEST(CanvasTokens, HostileNamesRoundTrip) {
    const std::vector<std::string> names = {
        "]",    "[",         "|",           ":",      "@",       "\n",           "]]",  "[[",
        "a]]b", "[[x",       "a|b]c",       "x\r\ny", ":@|[]\n", "[[tag:done]]", "]|]", "\xE2\x80\xA8",
        "n[",   "[loc:a|b]", "[[file:a|b]]"};
    for (const auto& name : names) {
        const std::vector<Tok> tokens = {Tok::file("id" + name, name), Tok::tag("tag", name),
                                         Tok::goal(name + "g", name),  Tok::location(name, name),
                                         Tok::location(name, ""),      Tok::person("p" + name, name)};
        for (const auto& token : tokens) {
            const std::string markup = token.markdownString();
            const auto segments = F::parseSegments(markup);
            ASSERT_EQ(segments.size(), 1u) << markup;
            ASSERT_EQ(segments[0].kind(), Seg::Kind::token) << markup;
            const auto& read = std::get<Tok>(segments[0].value);
            EXPECT_EQ(read.kind(), token.kind()) << markup;
            EXPECT_EQ(read.markdownString(), markup);
            // Within a body, the token stays one token between its neighbours.
            const std::string body = "a [[x " + markup + " ]] b";
            EXPECT_EQ(F::serialize(F::parseSegments(body)), body) << body;
        }
    }
}

TEST(CanvasTokens, SerializeReturnsWrittenBody) {
    const std::string body =
        "Beli [[tag:urgent]] di [[loc:Pasar baru|-6.2,106.8]] dengan [[person:p1|Budi]]\n"
        "[[file:a1|notes|final.md]] untuk [[goal:g1|Rumah]] [[tag:pin:besok]] [[tag:Bad]]";
    const auto segments = F::parseSegments(body);
    EXPECT_EQ(segments.size(), 13u);
    EXPECT_EQ(F::serialize(segments), body);
    const auto tokens = F::extractTokens(body);
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[1], Tok::location("Pasar baru", "-6.2,106.8"));
}

TEST(CanvasTokens, LabelsColoursAndEquality) {
    EXPECT_EQ(Tok::file("a", "x.pdf").displayLabel(), "x.pdf");
    EXPECT_EQ(Tok::tag("\xC3\x89T\xC3\x89").displayLabel(), "#\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Tok::goal("g", "Lari").displayLabel(), "@Lari");
    EXPECT_EQ(Tok::location(" raw ", "").displayLabel(), " raw ");
    EXPECT_EQ(Tok::person("p", "Budi").displayLabel(), "@Budi");

    EXPECT_EQ(Tok::file("a", "b").colorHex(), "#7D9EC2");
    EXPECT_EQ(Tok::location("a", "b").colorHex(), "#7D9EC2");
    EXPECT_EQ(Tok::goal("a", "b").colorHex(), "#7894B8");
    EXPECT_EQ(Tok::person("a", "b").colorHex(), "#968EB0");
    EXPECT_EQ(Tok::tag("penting").colorHex(), "#B89C68");
    EXPECT_EQ(Tok::tag("rapi").colorHex(), "#7C808E");

    EXPECT_EQ(Tok::goal("g", "Cafe\xCC\x81"), Tok::goal("g", "Caf\xC3\xA9")); // canonically equal
    EXPECT_NE(Tok::goal("g", "x"), Tok::person("g", "x"));
    EXPECT_NE(Seg::text("g"), Seg::token(Tok::tag("g")));
}

TEST(CanvasTokens, SanitizeLocPart) {
    EXPECT_EQ(F::sanitizeLocPart("a\r\n  b|c"), "a b c");
    EXPECT_EQ(F::sanitizeLocPart("  [|]\t\xE2\x80\xA8 "), "");
    EXPECT_EQ(F::sanitizeLocPart("x]]y[[z"), "x y z");
    EXPECT_EQ(F::sanitizeLocPart("a\xC2\xA0\xC2\xA0"
                                 "b"),
              "a b");
}

TEST(CanvasTokens, ExtractPersonTokens) {
    using P = F::PersonTokenRef;
    EXPECT_EQ(F::extractPersonTokens({"[[person:p1|Budi]] [[person:p1|B]]", "", "[[person: p2 |Sari]]"}),
              (std::vector<P>{{"p1", "Budi"}, {"p2", "Sari"}}));
    EXPECT_EQ(F::extractPersonTokens({"[[person:p3|   ]] [[person: |Ani]] [[person:p4|A\nB]]"}),
              (std::vector<P>{{"p4", "A B"}}));
}
