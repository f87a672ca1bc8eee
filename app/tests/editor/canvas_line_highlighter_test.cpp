// Live line styling on a bare QTextDocument: the line rules, the inline spans, tokens left alone,
// nothing in the undo history or the saved body, and no restyle while an input method composes.
#include "editor/body/canvas_color_from_hex.h"
#include "editor/body/canvas_fonts.h"
#include "editor/body/rich_canvas_text_view.h"
#include "support/print_qstring.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <cmath>

namespace quillet::app::testing {
namespace {

// What a character looks like: its own format with the display formats over it.
QTextCharFormat shownFormat(const QTextDocument& document, int position) {
    // Two layers make up a look: the character's own format, stored in the document, and the
    // display ranges, kept in the block's layout. Reading just the first would miss the live
    // styling.
    const QTextBlock block = document.findBlock(position);
    QTextCharFormat format;
    // Fragments are matched by document position. The separator at a line's end lies in no
    // fragment, so there the format starts out empty.
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(position)) format = it.fragment().charFormat();
    // Layout ranges count from the start of their block, not of the document: in "Hi\nsecond"
    // position 3 is 0 in the second block.
    const int inBlock = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.start <= inBlock && inBlock < range.start + range.length) format.merge(range.format);
    // Ranges are merged in list order: a later one wins where two set the same property, and what
    // no range sets stays as the character has it.
    return format;
}

// Tells whether a range covers the position at all, even one that would change nothing visible;
// comparing looks could not show that a token was left alone.
bool hasDisplayFormat(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    const int inBlock = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.start <= inBlock && inBlock < range.start + range.length) return true;
    return false;
}

// The defaults describe body text, so a case spells out its colour and then the values up to the
// last one that differs. The fields are filled by position: keep their order.
struct Look {
    const char* colour;
    double size = CanvasFonts::bodySize;
    int weight = QFont::Normal;
    bool italic = false;
    bool struck = false;
};

constexpr Look plain{"#ECEEF2"};
// The look of the marks around bold, italic and struck spans, such as the asterisks of "a *it* b".
constexpr Look dimmed{"#4B5060"};

// Each test changes the document through the view or a cursor and then reads the formats straight
// back. No event loop runs in between, so the styling has to be done by the time the changing call
// returns.
class CanvasLineHighlighterTest : public ::testing::Test {
protected:
    void SetUp() override { view.attach(&document); }

    void expectLook(int position, const Look& look) {
        const QTextCharFormat format = shownFormat(document, position);
        SCOPED_TRACE(::testing::Message() << "at " << position);
        // QColor::name() gives lower-case #rrggbb, which evens out the tables' capitals but leaves
        // out alpha.
        EXPECT_EQ(format.foreground().color().name(), canvasColorFromHex(QString::fromLatin1(look.colour)).name());
        EXPECT_NEAR(CanvasFonts::logicalSize(format.font()), look.size, 0.01);
        EXPECT_EQ(format.font().weight(), look.weight);
        EXPECT_EQ(format.font().italic(), look.italic);
        EXPECT_EQ(format.font().strikeOut(), look.struck);
    }

    // Declared before the view so that it is destroyed after it: the view is attached to this
    // document.
    QTextDocument document;
    RichCanvasTextView view;
};

// Rows for one rule aim at its mark, at the text behind it, or at a near miss that must stay
// plain, such as "#Hi", "--", "-item" and the unclosed "**x". In a ticked line the asterisks and
// the x of "**x**" look like the rest, so inline spans do not apply there.
TEST_F(CanvasLineHighlighterTest, LineRulesAndSpans) {
    const struct {
        const char* body;
        // Counted in QChars from the start of the body: in "☑ done **x**" the mark is 0, the first
        // asterisk 7 and the x 9.
        int at;
        Look look;
    } cases[] = {
        {"# Hi", 0, {"#4C5266", 20, QFont::Bold}},
        {"# Hi", 1, {"#4C5266", 20, QFont::Bold}},
        {"# Hi", 2, {"#FFFFFF", 20, QFont::Bold}},
        {"#Hi **b**", 0, plain},
        {"#Hi **b**", 4, dimmed},
        {"#Hi **b**", 6, {"#FFFFFF", 15.5, QFont::Bold}},
        {"## x", 0, {"#4C5266", 17, QFont::DemiBold}},
        {"## x", 3, {"#F1F5F9", 17, QFont::DemiBold}},
        {"### x", 4, {"#9CB0C9", 15.5, QFont::DemiBold}},
        {"### x", 0, {"#4C5266", 15.5, QFont::DemiBold}},
        {"# **x**", 2, {"#FFFFFF", 20, QFont::Bold}}, // no spans in headings
        {"───", 1, {"#303545", 13}},
        {"***", 1, {"#303545", 13}},
        {" ---- ", 0, {"#303545", 13}},
        {"--", 0, plain},
        {"> said *so*", 0, {"#6D84A3", 15.5, QFont::Bold}},
        {"> said *so*", 2, {"#9DA4B5", 15.5, QFont::Normal, true}},
        {"> said *so*", 8, {"#D4D8E4", 15.5, QFont::Normal, true}},
        {"☑ done **x**", 0, {"#6E9E82"}},
        {"☑ done **x**", 2, {"#606573", 15.5, QFont::Normal, false, true}},
        {"☑ done **x**", 7, {"#606573", 15.5, QFont::Normal, false, true}},
        {"☑ done **x**", 9, {"#606573", 15.5, QFont::Normal, false, true}},
        {"☐ a **b**", 0, {"#7A8194"}},
        {"☐ a **b**", 2, plain},
        {"☐ a **b**", 6, {"#FFFFFF", 15.5, QFont::Bold}},
        {"- item", 0, {"#758CA8", 15.5, QFont::Bold}},
        {"  * item", 2, {"#758CA8", 15.5, QFont::Bold}},
        {"• item", 0, {"#758CA8", 15.5, QFont::Bold}},
        {"• item", 2, plain},
        {"-item", 0, plain},
        {"12. item", 1, {"#7D94B0", 15.5, QFont::DemiBold}},
        {"12. item", 4, plain},
        {"**x", 0, plain},
        {"**x", 2, plain},
        {"a *it* b", 3, {"#D4D8E4", 15.5, QFont::Normal, true}},
        {"a *it* b", 2, dimmed},
        {"~~gone~~", 3, {"#6E7382", 15.5, QFont::Normal, false, true}},
        {"~~gone~~", 0, dimmed},
        {"see https://x.id/a b", 4, {"#7D9EC2"}},
        {"see https://x.id/a b", 19, plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.body);
        // The bodies are UTF-8, where "☑" takes three bytes; decoded it is one QChar, as the
        // offsets expect.
        view.loadMarkdown(QString::fromUtf8(c.body));
        expectLook(c.at, c.look);
    }
}

TEST_F(CanvasLineHighlighterTest, CodeSpansAndLinksLookTheirPart) {
    view.loadMarkdown("run `ls` at https://x.id");
    const QTextCharFormat code = shownFormat(document, 5);
    EXPECT_EQ(code.foreground().color().name(), "#9cb2ca");
    EXPECT_EQ(code.background().color().name(), "#13161e");
    EXPECT_EQ(code.font().family(), CanvasFonts::mono().family());
    // The backtick has a colour of its own, not that of the other span marks.
    EXPECT_EQ(shownFormat(document, 4).foreground().color().name(), "#4b5568");
    // The link starts at 12, so 14 lies inside it.
    const QTextCharFormat link = shownFormat(document, 14);
    EXPECT_EQ(link.underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(link.underlineColor().name(), "#7d9ec2");
    // Checked apart from the colour, since name() does not show alpha.
    EXPECT_NEAR(link.underlineColor().alphaF(), 0.75, 0.01);
}

TEST_F(CanvasLineHighlighterTest, NoSpanCoversATokenOrCrossesALine) {
    view.loadMarkdown("`a [[tag:urgent]] b` https://x.id/[[tag:urgent]]y **p\nq**");
    // Each token is a single U+FFFC in the raw text, so an index found here is also a document
    // position.
    const QString text = document.toRawText();
    const int firstToken = static_cast<int>(text.indexOf(QChar(0xFFFC)));
    const int secondToken = static_cast<int>(text.indexOf(QChar(0xFFFC), firstToken + 1));
    EXPECT_FALSE(hasDisplayFormat(document, firstToken));
    EXPECT_FALSE(hasDisplayFormat(document, secondToken));
    // A token between the backticks keeps the whole pair from becoming a code span, the letters
    // beside it included.
    EXPECT_EQ(shownFormat(document, 1).foreground().color().name(), "#eceef2"); // no code span
    // The link ends just before the token and does not resume after it: the slash has the link's
    // colour, the "y" that of body text.
    EXPECT_EQ(shownFormat(document, secondToken - 1).foreground().color().name(), "#7d9ec2");
    EXPECT_EQ(shownFormat(document, secondToken + 1).foreground().color().name(), "#eceef2");
    const int p = static_cast<int>(text.indexOf(u'p'));
    EXPECT_EQ(shownFormat(document, p).font().weight(), QFont::Normal);
}

TEST_F(CanvasLineHighlighterTest, StylingTouchesNeitherTheBodyNorTheUndoHistory) {
    const QString body = "# Hi **x** [[tag:urgent]]\n☑ done";
    view.loadMarkdown(body);
    // Neither loading nor styling may leave an undo step, or the first undo would take back
    // something the user never typed.
    EXPECT_FALSE(document.isUndoAvailable());
    EXPECT_EQ(view.serializeMarkdown(), body);
    // The token keeps its own picture format.
    const int token = static_cast<int>(document.toRawText().indexOf(QChar(0xFFFC)));
    EXPECT_TRUE(shownFormat(document, token).isImageFormat());
}

TEST_F(CanvasLineHighlighterTest, EditedLinesAreRestyled) {
    view.loadMarkdown("Hi\nsecond");
    // A new cursor stands at 0, so the text goes in front of "Hi" and moves the second line's
    // start from 3 to 5.
    QTextCursor cursor(&document);
    cursor.insertText("# ");
    expectLook(2, {"#FFFFFF", 20, QFont::Bold});
    expectLook(5, plain);
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Losing its mark must also take the heading look off the line, not just leave the old ranges
    // in place.
    expectLook(0, plain);
}

TEST_F(CanvasLineHighlighterTest, NothingIsRestyledWhileAnInputMethodComposes) {
    view.loadMarkdown("Hi");
    QTextBlock block = document.firstBlock();
    // Preedit text lives in the layout, not in the block's text, so "ka" shifts no document
    // position.
    block.layout()->setPreeditArea(2, "ka");
    QTextCursor cursor(&document);
    cursor.insertText("# ");
    // The line now reads "# Hi" but its "H" keeps the normal weight, as the edit came during the
    // composition.
    EXPECT_EQ(shownFormat(document, 2).font().weight(), QFont::Normal);

    block = document.firstBlock();
    block.layout()->setPreeditArea(-1, QString());
    cursor.setPosition(0);
    cursor.insertText("#");
    // With the composition over, the next edit restyles the line from its full text: "#" before "#
    // Hi" gives "## Hi", a second-level heading with its "H" at 3.
    expectLook(3, {"#F1F5F9", 17, QFont::DemiBold});
}

} // namespace
} // namespace quillet::app::testing
