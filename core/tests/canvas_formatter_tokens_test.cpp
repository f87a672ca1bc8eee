/*
 * Checks how a note body is cut into text and token segments, how tokens are written back as
 * markup, and that the two directions agree. Tables fix single results first, then round trips
 * feed written markup to the parser again. The last part runs regular expressions through ICU as
 * an independent model and compares the token reader with them, on chosen hard inputs and on
 * pseudo-random ones. A change to the token syntax therefore has to be made in the reader and in
 * the patterns alike.
 */
#include "quillet/canvas_formatter.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>

#include <random>

#include "canvas_token_reader.h"
#include "quillet/inline_tag_state.h"
#include "quillet/text.h"

using namespace quillet;
using Seg = CanvasSegment;
using Tok = CanvasToken;
using F = QuilletCanvasFormatter;

// Whatever fails to form a complete token stays text, and neighbouring failures stay in one
// segment: "Done" has a capital and "a1" a digit, so that whole body is a single text. A "]"
// inside a field spoils the token, while a "|" after the first one belongs to the file name. In
// the emoji case the face takes two UTF-16 units but four UTF-8 bytes, so an offset used in the
// wrong unit would cut inside it.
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

// Writing repairs names so that the reader can take them back. Locations and people are cleaned
// hardest: brackets, bars and line breaks turn into single spaces and the ends are trimmed. Files,
// goals and tags lose just what would break the syntax, so "x]]y" becomes "x y" but a line break
// stays. An empty result means that there is nothing to write.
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
        // Only what would end a field early is replaced: "]" anywhere, "|" in an identifier. A "|"
        // in a file name, line breaks and "[" read back as they are and stay.
        {Tok::file("a1", "x]]y"), "[[file:a1|x y]]"},
        {Tok::file("a|1", "a\r\nb"), "[[file:a 1|a\r\nb]]"},
        {Tok::goal("g1", "[[tag:done]]"), "[[goal:g1|[[tag:done ]]"},
        {Tok::goal("g\n1", "T"), "[[goal:g\n1|T]]"},
        {Tok::tag("note", "a]b\nc"), "[[tag:note:a b\nc]]"},
        // Empty names and titles get a placeholder; without an identifier or command there is no
        // token to write.
        {Tok::goal("g1", ""), "[[goal:g1|Tujuan]]"},
        {Tok::file("a1", ""), "[[file:a1|Berkas]]"},
        {Tok::goal("", "Lari"), ""},
        {Tok::file("", "x.pdf"), ""},
        // A tag command as the reader accepts it.
        {Tok::tag("Done"), "[[tag:done]]"},
        {Tok::tag("PENTING", "x"), "[[tag:penting:x]]"},
        {Tok::tag(""), ""},
        {Tok::tag("12"), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.token.markdownString(), c.markup) << c.markup;
    }
    // A person without an identifier is written as plain "@Budi" and so comes back as text: the
    // token does not survive saving.
    EXPECT_EQ(F::parseSegments("@Budi"), std::vector<Seg>{Seg::text("@Budi")});
}

// A stored body whose tokens the reader reads back is saved unchanged, and the goal of a token
// keeps its link, also when its identifier holds a line break or its title was emptied.
TEST(CanvasTokens, SavingKeepsWhatReadsBack) {
    // These bodies hold line breaks or an opening bracket inside fields, which a stricter writer
    // would clean away and so alter a note that was merely opened and saved.
    for (const std::string body : {"[[goal:g\n1|Rumah]] x", "[[file:a1|notes\n[draft].md]]",
                                   "[[tag:note:baris satu\nbaris [dua]]"}) {
        EXPECT_EQ(F::serialize(F::parseSegments(body)), body) << body;
    }
    // The identifier is the link to the goal, so its line break must reach goalIds unchanged; a
    // space in its place would name another goal.
    EXPECT_EQ(F::extractInlineTagState(F::serialize(F::parseSegments("[[goal:g\n1|Rumah]]"))).goalIds,
              std::vector<std::string>{"g\n1"});

    // A goal renamed to "" is written with the placeholder and still links on the next load.
    const std::string saved = F::serialize({Seg::text("a "), Seg::token(Tok::goal("g1", ""))});
    // The saved body is "a [[goal:g1|Tujuan]]". Written with an empty title it would not match the
    // goal syntax, which needs at least one character there, and the link would be lost as text.
    const auto loaded = F::parseSegments(saved);
    // Stops the test here if the count is off, because the next line indexes the second segment.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1], Seg::token(Tok::goal("g1", "Tujuan")));
    EXPECT_EQ(F::extractInlineTagState(saved).goalIds, std::vector<std::string>{"g1"});
}

// Every kind of token, written with hostile names, reads back as one token of the same kind whose
// parts are the written (cleaned) ones, and writing that again changes nothing.
TEST(CanvasTokens, HostileNamesRoundTrip) {
    // Each name is a separator, a line break, a piece of markup or a whole token, so every field
    // below is tried with text that could end it early or open a new token. The last bytes of the
    // second row are U+2028, the Unicode line separator.
    const std::vector<std::string> names = {
        "]",    "[",         "|",           ":",      "@",       "\n",           "]]",  "[[",
        "a]]b", "[[x",       "a|b]c",       "x\r\ny", ":@|[]\n", "[[tag:done]]", "]|]", "\xE2\x80\xA8",
        "n[",   "[loc:a|b]", "[[file:a|b]]"};
    for (const auto& name : names) {
        // Identifiers get a letter or two besides the name. A name that cleans to nothing would
        // otherwise leave them empty, and a file or goal without an identifier writes no token at
        // all. A location needs no such help, since its empty name gets a placeholder.
        const std::vector<Tok> tokens = {Tok::file("id" + name, name), Tok::tag("tag", name),
                                         Tok::goal(name + "g", name),  Tok::location(name, name),
                                         Tok::location(name, ""),      Tok::person("p" + name, name)};
        for (const auto& token : tokens) {
            const std::string markup = token.markdownString();
            const auto segments = F::parseSegments(markup);
            // Both assertions guard the std::get below, which needs a first segment and a token
            // inside it.
            ASSERT_EQ(segments.size(), 1u) << markup;
            ASSERT_EQ(segments[0].kind(), Seg::Kind::token) << markup;
            const auto& read = std::get<Tok>(segments[0].value);
            EXPECT_EQ(read.kind(), token.kind()) << markup;
            // Markup is compared here, not the tokens, because writing may have changed the
            // fields: the file name "a]]b" reads back as "a b" and no longer equals the original.
            // Writing that cleaned token must give the same markup again.
            EXPECT_EQ(read.markdownString(), markup);
            // Within a body, the token stays one token between its neighbours.
            const std::string body = "a [[x " + markup + " ]] b";
            // The neighbours are an opening "[[x " without an end and a stray " ]]". Neither may
            // draw the token into itself, and both must come back as text.
            EXPECT_EQ(F::serialize(F::parseSegments(body)), body) << body;
        }
    }
}

// The 13 segments are six tokens, six pieces of text between or before them, a line break being
// one, and the tail " [[tag:Bad]]", which stays text because of its capital. Two tokens with
// nothing between them would add no empty text segment.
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

// Labels show the stored value, so a location keeps its outer blanks although its markup would
// lose them. Tags are lowercased beyond ASCII as well: ÉTÉ becomes #été.
TEST(CanvasTokens, LabelsColoursAndEquality) {
    EXPECT_EQ(Tok::file("a", "x.pdf").displayLabel(), "x.pdf");
    EXPECT_EQ(Tok::tag("\xC3\x89T\xC3\x89").displayLabel(), "#\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Tok::goal("g", "Lari").displayLabel(), "@Lari");
    EXPECT_EQ(Tok::location(" raw ", "").displayLabel(), " raw ");
    EXPECT_EQ(Tok::person("p", "Budi").displayLabel(), "@Budi");

    // Colours depend on the kind, and for tags also on the command: "penting" and "rapi" differ,
    // while files and locations share one.
    EXPECT_EQ(Tok::file("a", "b").colorHex(), "#7D9EC2");
    EXPECT_EQ(Tok::location("a", "b").colorHex(), "#7D9EC2");
    EXPECT_EQ(Tok::goal("a", "b").colorHex(), "#7894B8");
    EXPECT_EQ(Tok::person("a", "b").colorHex(), "#968EB0");
    EXPECT_EQ(Tok::tag("penting").colorHex(), "#B89C68");
    EXPECT_EQ(Tok::tag("rapi").colorHex(), "#7C808E");

    // Equality compares text by canonical equivalence, so an é in one or two code points is the
    // same title. The kind counts too: a goal and a person with equal fields differ.
    EXPECT_EQ(Tok::goal("g", "Cafe\xCC\x81"), Tok::goal("g", "Caf\xC3\xA9")); // canonically equal
    EXPECT_NE(Tok::goal("g", "x"), Tok::person("g", "x"));
    EXPECT_NE(Seg::text("g"), Seg::token(Tok::tag("g")));
}

// Brackets, bars and white space, U+2028 and the no-break space included, count as one class, and
// a run of them shrinks to one space: in "a\r\n  b|c" the four characters after the a become a
// single blank. At the ends they vanish, so a part made of nothing else is empty.
TEST(CanvasTokens, SanitizeLocPart) {
    EXPECT_EQ(F::sanitizeLocPart("a\r\n  b|c"), "a b c");
    EXPECT_EQ(F::sanitizeLocPart("  [|]\t\xE2\x80\xA8 "), "");
    EXPECT_EQ(F::sanitizeLocPart("x]]y[[z"), "x y z");
    EXPECT_EQ(F::sanitizeLocPart("a\xC2\xA0\xC2\xA0"
                                 "b"),
              "a b");
}

// People are gathered over several bodies, one entry per identifier, and the first name wins: p1
// stays Budi although B follows. Identifiers are trimmed here, unlike in extractInlineTagState,
// which keeps their blanks. An entry whose identifier or name is blank is skipped, and a line
// break inside a name becomes a space.
TEST(CanvasTokens, ExtractPersonTokens) {
    using P = F::PersonTokenRef;
    EXPECT_EQ(F::extractPersonTokens({"[[person:p1|Budi]] [[person:p1|B]]", "", "[[person: p2 |Sari]]"}),
              (std::vector<P>{{"p1", "Budi"}, {"p2", "Sari"}}));
    EXPECT_EQ(F::extractPersonTokens({"[[person:p3|   ]] [[person: |Ani]] [[person:p4|A\nB]]"}),
              (std::vector<P>{{"p4", "A B"}}));
}

namespace {

// The token patterns the reader must agree with, run by the regular-expression engine.
constexpr const char* kTokenPattern =
    R"re(\[\[file:([^|\]]+)\|([^\]]+)\]\]|\[\[tag:([a-z_]+)(?::([^\]]*))?\]\]|\[\[goal:([^|\]]+)\|([^\]]+)\]\]|\[\[loc:([^|\]]+)(?:\|([^\]]*))?\]\]|\[\[person:([^|\]]+)\|([^\]]+)\]\])re";
// This pattern and the next repeat one alternative of the full pattern, but their groups start
// again at 1, which patternMatches has to take into account.
constexpr const char* kLocPattern = R"re(\[\[loc:([^|\]]+)(?:\|([^\]]*))?\]\])re";
constexpr const char* kPersonPattern = R"re(\[\[person:([^|\]]+)\|([^\]]+)\]\])re";

// A match with its place. The defaulted comparison covers offsets and token, so the right token
// found at the wrong place still counts as a difference.
struct Found {
    std::size_t start, end; // UTF-8 byte offsets
    Tok token;
    friend bool operator==(const Found&, const Found&) = default;
};

// ICU reports a start of -1 for a group that took no part. Group 4 is such a case for
// [[tag:done]], and the field then comes out empty, just as it does for [[tag:done:]].
std::string groupText(icu::RegexMatcher& m, int32_t n) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out;
    if (m.start(n, status) >= 0) m.group(n, status).toUTF8String(out);
    return out;
}

// Every match of the pattern in a valid UTF-8 text, as the engine finds them.
std::vector<Found> patternMatches(const char* pattern, unsigned kinds, const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
    // The matcher refers to this string without copying it, so the string must live, unchanged, as
    // long as the matcher does.
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(u, status));
    std::vector<Found> found;
    while (m->find(status) && U_SUCCESS(status)) {
        // ICU counts UTF-16 units and the reader UTF-8 bytes. For an emoji followed by [[tag:pin]]
        // the engine reports start 2, which has to become 4 before the two can be compared.
        const auto start = text::utf8OffsetFromUtf16(text, static_cast<std::size_t>(m->start(status)));
        const auto end = text::utf8OffsetFromUtf16(text, static_cast<std::size_t>(m->end(status)));
        // A placeholder value; each branch below replaces it.
        Tok token = Tok::tag("");
        // The single-kind patterns keep their fields in groups 1 and 2. In the full pattern the
        // alternatives use the pairs 1-2, 3-4, 5-6, 7-8 and 9-10, and the first group of a pair is
        // not optional. Its start therefore tells which alternative matched.
        if (kinds == CanvasTokenReader::locations) {
            token = Tok::location(groupText(*m, 1), groupText(*m, 2));
        } else if (kinds == CanvasTokenReader::people) {
            token = Tok::person(groupText(*m, 1), groupText(*m, 2));
        } else if (m->start(1, status) >= 0) {
            token = Tok::file(groupText(*m, 1), groupText(*m, 2));
        } else if (m->start(3, status) >= 0) {
            token = Tok::tag(groupText(*m, 3), groupText(*m, 4));
        } else if (m->start(5, status) >= 0) {
            token = Tok::goal(groupText(*m, 5), groupText(*m, 6));
        } else if (m->start(7, status) >= 0) {
            token = Tok::location(groupText(*m, 7), groupText(*m, 8));
        } else {
            // One alternative must have matched, so with the other four ruled out this is a person
            // and needs no test of its own.
            token = Tok::person(groupText(*m, 9), groupText(*m, 10));
        }
        found.push_back({start, end, std::move(token)});
    }
    return found;
}

// Collects the reader's matches in the same form as patternMatches. The match object is filled
// anew by each call of next, so its token is copied out before the loop goes on.
std::vector<Found> readerMatches(unsigned kinds, const std::string& text) {
    CanvasTokenReader reader(text, kinds);
    CanvasTokenReader::Match match;
    std::vector<Found> found;
    while (reader.next(match))
        found.push_back({match.start, match.end, match.token});
    return found;
}

// Runs one body through both sides. The matches are compared on the cleaned text, since the
// patterns work on valid UTF-8 and offsets into the raw bytes would not line up. The trace prints
// the raw input, which for a generated body is the sole way to see what failed.
void expectSameAsPatterns(const std::string& raw) {
    SCOPED_TRACE(testing::PrintToString(raw));
    const std::string body = text::sanitizeUtf8(raw);
    EXPECT_EQ(readerMatches(CanvasTokenReader::allKinds, body),
              patternMatches(kTokenPattern, CanvasTokenReader::allKinds, body));
    EXPECT_EQ(readerMatches(CanvasTokenReader::locations, body),
              patternMatches(kLocPattern, CanvasTokenReader::locations, body));
    // Limiting the kinds is more than filtering the full result. In "[[goal:[[person:p|n]]" the
    // full pattern finds a goal whose identifier is "[[person:p", while the people pattern finds
    // the person inside it.
    EXPECT_EQ(readerMatches(CanvasTokenReader::people, body),
              patternMatches(kPersonPattern, CanvasTokenReader::people, body));

    // The segments of the raw text, invalid bytes included, are those the patterns cut.
    std::vector<Seg> expected;
    // The end of the last token. Text is added when a gap lies between it and the next token, so
    // adjacent tokens get no empty segment between them.
    std::size_t cursor = 0;
    for (const auto& f : patternMatches(kTokenPattern, CanvasTokenReader::allKinds, body)) {
        if (cursor < f.start) expected.push_back(Seg::text(body.substr(cursor, f.start - cursor)));
        expected.push_back(Seg::token(f.token));
        cursor = f.end;
    }
    // Without a token the raw bytes come back as one text, invalid ones included, and an empty
    // body gives no segment. Once a token is found, the pieces of text come from the cleaned body.
    if (expected.empty() && !raw.empty()) expected.push_back(Seg::text(raw));
    else if (cursor < body.size()) expected.push_back(Seg::text(body.substr(cursor)));
    EXPECT_EQ(F::parseSegments(raw), expected);
}

} // namespace

// The one-pass reader finds exactly the tokens of the patterns: same places, same fields.
TEST(CanvasTokens, ReaderAgreesWithThePatterns) {
    // Bodies in which one token opens inside another, a field is empty, or brackets are missing or
    // left over. "[[tag:a:[[tag:b]]" is one tag with the parameter "[[tag:b", because a parameter
    // may hold "[". Of fifty opening brackets before "tag:x]]", the last two belong to the token
    // and 48 stay text.
    const std::vector<std::string> hard = {
        "[[tag:a:[[tag:b]]", "[[loc:a|[[loc:b]]", "[[file:a[[file:b|c]]", "[[[[goal:g|t]]", "[[tag:ab]c]]",
        "[[loc:x]]]", "[[person:|n]]", "[[goal:g|]]", "[[tag::x]]", "[[tag:a:b:c]]", "[[loc:a||b]]",
        "[[file:a|b|c]]]]", "[[file:a|b]", "]][[tag:x]][[", "[[tag:a]", "[[tag:a:]", "[[loc:a|]]",
        "[[loc:a|b]c]]", "[[goal:[[person:p|n]]", "[[goal:x|[[person:p|n]]", "[[person:p|[[loc:l]]]]",
        "[[tag:a_b]][[tag:_]]", "[[tag:aB]]", "[[loc:\n|\n]]", "[[file:\xF0\x9F\x98\x80|\xC3\xA9]]",
        "bad \xFF[[tag:x]]\xC3", "[[file:a|b\xFF]]", "[[", "[[tag:", "[[goal:g|t]", "x]]", "[[person:p|n]]]",
        std::string(50, '[') + "tag:x]]", "[[loc:a" + std::string(20, '|') + "]]",
    };
    for (const auto& body : hard)
        expectSameAsPatterns(body);

    // Fragments of markup instead of random letters, so that generated bodies often form a token
    // or narrowly miss one. The multi-byte pieces shift bytes against UTF-16 units.
    const std::vector<std::string> pieces = {
        "[[", "[", "]]", "]", "|", ":", "file:", "tag:", "goal:", "loc:", "person:", "[[file:", "[[tag:",
        "[[goal:", "[[loc:", "[[person:", "a", "Z", "_", "1", " ", "\n", "\xC3\xA9", "\xF0\x9F\x98\x80", "x|y", ":z",
    };
    // The fixed seed makes a failing body come up again on the next run of the same build.
    std::mt19937 random(20260101);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 40);
    for (int i = 0; i < 3000; ++i) {
        std::string body;
        for (int n = length(random); n > 0; --n)
            body += pieces[piece(random)];
        expectSameAsPatterns(body);
        // One failing body is enough to work with; going on could print thousands of similar
        // reports.
        if (HasFailure()) break;
    }
}
