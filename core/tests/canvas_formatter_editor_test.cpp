/*
 * Pins down the text rules of the canvas editor as tables of input and expected result. The
 * queries find a "/" or "@" trigger before the caret, smart enter continues or ends a list, the
 * checkbox toggle names the mark to replace, and auto-format and preview rewrite whole texts.
 * Positions are in UTF-16 units, so several rows put non-ASCII text before the point of interest.
 */
#include "quillet/canvas_formatter.h"

#include <gtest/gtest.h>

using namespace quillet;
using fmt = quillet::QuilletCanvasFormatter;

namespace {
const std::string kRule = "────────────────────";
// The object replacement character; inside a mention it ends the query.
const std::string kChip = "\xEF\xBF\xBC"; // U+FFFC
} // namespace

// The expected match holds the lower-cased query without its trigger, then the start and length
// with the trigger. In "ab /Tas" the slash is unit 3 and "/Tas" covers 4. The trigger must start
// the text or follow something other than a word character, and a caret outside the text gives no
// match.
TEST(EditorQueries, SlashQuery) {
    struct Case {
        std::string text;
        // Signed, so that a caret of -1 can be tried.
        std::int64_t cursor;
        std::optional<SlashQueryMatch> expected;
    } cases[] = {
        {"ab /Tas", 7, SlashQueryMatch{"tas", 3, 4}},
        {"x/y", 3, std::nullopt}, // inside a word
        {"/", 1, SlashQueryMatch{"", 0, 1}},
        {"/ab cd", 6, std::nullopt}, // space after the trigger
        {"/ab", 0, std::nullopt},
        {"/ab", 4, std::nullopt}, // caret past the end
        {"/ab", -1, std::nullopt},
        {"a\r\n/Ü", 5, SlashQueryMatch{"ü", 3, 2}}, // CR LF ends the line; query lower-cased
        {"é /x", 4, SlashQueryMatch{"x", 2, 2}},    // UTF-16 positions after a non-ASCII letter
        {"😀/x", 4, SlashQueryMatch{"x", 2, 2}},     // a character outside the basic plane may precede
        {"a\u2028/q", 4, SlashQueryMatch{"q", 2, 2}},
        {"ab /cd", 5, SlashQueryMatch{"c", 3, 2}}, // only up to the caret
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.cursor));
        EXPECT_EQ(fmt::slashQuery(c.text, c.cursor), c.expected);
    }
}

TEST(EditorQueries, MentionQuery) {
    // Six units, the chip and two more put the caret at the end, 9.
    const std::string chipped = "hi @Bu" + kChip + "di";
    EXPECT_EQ(fmt::mentionQuery(chipped, 9), std::nullopt);
    EXPECT_EQ(fmt::mentionQuery("mail a@b", 8), std::nullopt);
    // The first line takes units 0 to 10 with its line feed, so the "@" is at 11 and the caret at
    // 14.
    EXPECT_EQ(fmt::mentionQuery("baris satu\n@ra", 14), (SlashQueryMatch{"ra", 11, 3}));
    // The other trigger is an ordinary character.
    EXPECT_EQ(fmt::mentionQuery("@a/b", 4), (SlashQueryMatch{"a/b", 0, 4}));
    EXPECT_EQ(fmt::slashQuery("@a/b", 4), std::nullopt);
    EXPECT_EQ((SlashQueryMatch{"ra", 11, 3}).nsRange(), (SlashQueryMatch::Range{11, 3}));
}

// An item with text continues with its indent, a normalized marker and one space: "-" and "*"
// become "•", and a ticked box continues unticked. An item without text is cleared instead, the
// number counting its units: " 12.   " is 1 + 2 + 1 + 3 = 7. "1.5 kg" is no list, since no blank
// follows the dot. The row with 9223372036854775807 is the largest signed 64-bit value, whose
// successor must not wrap to a negative number.
TEST(EditorSmartEnter, ListLines) {
    struct Case {
        std::string line;
        SmartEnterAction expected;
    } cases[] = {
        {"  ☑ beli susu", SmartEnterAction::insertPrefix("\n  ☐ ")},
        {"☐ a", SmartEnterAction::insertPrefix("\n☐ ")},
        {"☐  ", SmartEnterAction::clearEmptyPrefix(3)},
        {"- item", SmartEnterAction::insertPrefix("\n• ")},
        {"* item", SmartEnterAction::insertPrefix("\n• ")},
        {"\t•\t\titem", SmartEnterAction::insertPrefix("\n\t• ")},
        {"• ", SmartEnterAction::clearEmptyPrefix(2)},
        {"3. langkah", SmartEnterAction::insertPrefix("\n4. ")},
        {"007. x", SmartEnterAction::insertPrefix("\n8. ")},
        {" 12.   ", SmartEnterAction::clearEmptyPrefix(7)},
        {"99999999999999999999. x", SmartEnterAction::insertPrefix("\n2. ")}, // too large: counts as 1
        {"٣. x", SmartEnterAction::insertPrefix("\n2. ")},                    // other-script digits
        {"9223372036854775807. x", SmartEnterAction::insertPrefix("\n9223372036854775808. ")},
        {"1.5 kg", SmartEnterAction::none()},
        {"plain", SmartEnterAction::none()},
        {"", SmartEnterAction::none()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(fmt::smartEnterAction(c.line) == c.expected);
    }
}

// Toggle holds the offset of the mark and the mark to put there, so "  \t☐" gives 3 for two spaces
// and a tab.
TEST(EditorCheckbox, ToggleFlipsTheMarkOfAChecklistLine) {
    using Toggle = fmt::CheckboxToggle;
    struct Case {
        std::string line;
        std::optional<Toggle> expected;
    } cases[] = {
        {"☐ telur", Toggle{0, "☑"}},
        {"☑ telur", Toggle{0, "☐"}},
        {"  \t☐\tsusu", Toggle{3, "☑"}},
        {"☐ ", Toggle{0, "☑"}},              // an empty item still ticks
        {"☐telur", std::nullopt},            // no blank after the mark: no checklist line
        {"☐", std::nullopt},
        {"• ☐ x", std::nullopt},
        {"- [ ] x", std::nullopt},           // markdown shorthand until tidied
        {"beli ☐ telur", std::nullopt},      // the mark must start the line
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(fmt::checkboxToggle(c.line), c.expected);
    }
    // The offset counts UTF-16 units of the indent.
    EXPECT_EQ(fmt::checkboxToggle("\u3000☑ x"), (Toggle{1, "☐"}));
}

// A line ending in a colon becomes a heading if it is short: five words pass and six do not, while
// "A:" is too short. Links, indented lines and existing headings keep their colon.
TEST(EditorAutoFormat, SingleLines) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Agenda:", "## Agenda"},
        {"- [ ] beli", "☐ beli"},
        {"[] beli", "☐ beli"},
        {"* [X] kirim", "☑ kirim"},
        {"  -   item  ", "  • item"},
        {"  ---", kRule},
        {"-----", kRule},
        {"Catatan: besok", "Catatan: besok"},
        {"A:", "A:"},
        {"https://x.id/a:", "https://x.id/a:"},
        {"lihat ftp://x:", "lihat ftp://x:"},
        {"satu dua tiga empat lima enam:", "satu dua tiga empat lima enam:"},
        {"satu dua tiga empat lima:", "## satu dua tiga empat lima"},
        {"  Agenda:", "  Agenda:"}, // indented lines are no headings
        {"# Judul:", "# Judul:"},
        {"Ada:\t ", "## Ada"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fmt::autoFormatMarkdown(c.in), c.out);
    }
    // 44 characters with the colon is the longest heading.
    const std::string longest = std::string(43, 'a') + ":";
    EXPECT_EQ(fmt::autoFormatMarkdown(longest), "## " + std::string(43, 'a'));
    // One more letter makes 45 characters, and the line stays as it is.
    EXPECT_EQ(fmt::autoFormatMarkdown("b" + longest), "b" + longest);
}

TEST(EditorAutoFormat, BlankLinesAndHeadings) {
    // Blank lines at both ends go, and a run between two lines shrinks to one.
    EXPECT_EQ(fmt::autoFormatMarkdown("\n\nsatu\r\n\r\n\n\ndua\n  \n"), "satu\n\ndua");
    // A new heading gets a blank line before it; the next check shows that an existing one is not
    // doubled.
    EXPECT_EQ(fmt::autoFormatMarkdown("catatan\nAgenda:\n- a"), "catatan\n\n## Agenda\n• a");
    EXPECT_EQ(fmt::autoFormatMarkdown("catatan\n\nAgenda:"), "catatan\n\n## Agenda");
    EXPECT_EQ(fmt::autoFormatMarkdown("a\rb"), "a\nb");
    // Text with nothing but blanks comes back untouched, even its CR LF.
    for (std::string blank : {"", "  \n\t", "\r\n"})
        EXPECT_EQ(fmt::autoFormatMarkdown(blank), blank);
}

// Lines that still have text after cleaning are joined by " · "; rules and blank lines vanish.
// Markers go only once per line, so ">> kutip" keeps one ">", and "- a" keeps its dash. In a file
// token the label runs from the first bar, which leaves "notes|final.md" whole.
TEST(EditorPreview, CleanPreviewText) {
    struct Case {
        std::string body, preview;
    } cases[] = {
        {"# Rapat\n\n> **penting** [[person:p1|Budi]]\n---\n- a", "Rapat · penting @Budi · - a"},
        {"────────────────────\n\n---\r\n  - \n", ""},
        {"", ""},
        {"[[file:a1|notes|final.md]] [[tag:waiting:besok]] [[goal:g|Lari]] [[loc:Kantor|-6.2,106.8]] "
         "[[loc:Pasar]]",
         "notes|final.md #waiting @Lari Kantor Pasar"},
        {"[[tag:Done]] ~~x~~ `y`", "[[tag:Done]] x y"}, // not a token: stays as written
        {"### Judul\r\n>> kutip\n\t## \n#tag", "Judul · > kutip · tag"},
        {"a [[person:p1|Bu\ndi]] b", "a @Bu · di b"}, // a token may span lines; its label does too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(fmt::cleanPreviewText(c.body), c.preview);
    }
}
