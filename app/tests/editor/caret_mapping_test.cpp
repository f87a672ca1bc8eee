// The caret and selection of a text field carried through another version of its text.
#include "editor/body/caret_mapping.h"

#include <gtest/gtest.h>

namespace quillet::app::testing {
namespace {

// Each emoji is two UTF-16 units, and all positions in these tests count units: in "a" + emoji +
// "b" the emoji spans 1 to 3.
const QString grinning = QString::fromUtf16(u"\U0001F600");
const QString smiley = QString::fromUtf16(u"\U0001F603");
const QString acute = QString(QChar(0x0301));

// The text is split into a common start, a change and a common end. In "one two three" to "one
// second three" the change is 4 to 7 before and 4 to 10 after. Position 9 lies behind it and moves
// by 3 to 12; position 5 lies inside and goes to the new end, 10; position 4, at its start, stays.
// When the old span is empty, start and end coincide and the caret goes behind the insertion: 1
// becomes 3 in "ab" to "aXYb".
TEST(CaretMapping, CaretAndSelectionFollowTheText) {
    const struct {
        const char* name;
        QString before;
        QString after;
        int start, end;             // the selection in `before`; equal for a caret
        int mappedStart, mappedEnd; // in `after`
    } cases[] = {
        {"before the change", "Agenda awal", "Agenda dari laptop", 6, 6, 6, 6},
        {"after the change", "one two three", "one second three", 9, 9, 12, 12},
        {"inside the change", "one two three", "one second three", 5, 5, 10, 10},
        {"at the start of a replaced span", "one two three", "one second three", 4, 4, 4, 4},
        {"at the end of a replaced span", "line one A1", "line one\nDECISION FROM PHONE", 11, 11, 28, 28},
        {"selection spanning the change", "one two three", "one second three", 2, 12, 2, 15},
        {"selection inside the change", "one two three", "one second three", 5, 6, 10, 10},
        {"selection from inside to after", "one two three", "one second three", 5, 13, 10, 16},
        {"insertion at the caret", "ab", "aXYb", 1, 1, 3, 3},
        {"insertion after the caret", "ab", "abXY", 1, 1, 1, 1},
        {"deletion around the caret", "abcdef", "af", 3, 3, 1, 1},
        {"deletion before the caret", "abcdef", "adef", 5, 5, 3, 3},
        {"unchanged text", "same", "same", 2, 3, 2, 3},
        {"empty old text", "", "new", 0, 0, 3, 3},
        {"empty new text", "old text", "", 4, 8, 0, 0},
        {"beyond the old text", "ab", "abc", 9, 9, 3, 3},
        // U+1F600 and U+1F603 share their high surrogate: the change is the whole emoji.
        {"emoji replaced, caret after it", "a" + grinning + "b", "a" + smiley + "b", 3, 3, 3, 3},
        {"emoji replaced, caret before it", "a" + grinning + "b", "a" + smiley + "b", 1, 1, 1, 1},
        {"caret between surrogates", "a" + grinning + "b", "a" + smiley + "b", 2, 2, 3, 3},
        {"emoji grows", "x" + grinning, "x" + grinning + grinning, 3, 3, 5, 5},
        // A combining mark joins the letter before it: that letter is part of the change.
        {"mark added at the caret", "cafe", "cafe" + acute, 4, 4, 5, 5},
        {"mark added before the caret", "cafe!", "cafe" + acute + "!", 5, 5, 6, 6},
        {"letter with mark replaced", "ne" + acute + "e", "ne" + acute + "x", 1, 3, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ends are mapped on their own, so a selection wholly inside the change, such as 5 to
        // 6, collapses to a caret at 10.
        EXPECT_EQ(CaretMapping::map(c.before, c.after, c.start), c.mappedStart);
        EXPECT_EQ(CaretMapping::map(c.before, c.after, c.end), c.mappedEnd);
    }
}

// The common start is taken first, so "aa" to "aaa" counts as an insertion at 2 and equal texts
// give an empty change at their end. A boundary that would split a character moves outwards: with
// a changed mark the units differ at 1, but the change starts at 0 to take in the letter.
TEST(CaretMapping, TheChangeHoldsWholeCharacters) {
    const struct {
        const char* name;
        QString before;
        QString after;
        // In order: where the change starts in both texts, where it ends in the old text and where
        // it ends in the new one.
        CaretMapping::Change expected;
    } cases[] = {
        {"a word replaced", "one two three", "one second three", {4, 7, 10}},
        {"nothing changed", "same", "same", {4, 4, 4}},
        {"repeated letter added", "aa", "aaa", {2, 2, 3}},
        {"surrogate pair", "a" + grinning + "b", "a" + smiley + "b", {1, 3, 3}},
        {"combining mark", "cafe", "cafe" + acute, {3, 4, 5}},
        {"combining mark changed", "e" + acute + "x", "e" + QString(QChar(0x0302)) + "x", {0, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaretMapping::change(c.before, c.after), c.expected);
    }
}

} // namespace
} // namespace quillet::app::testing
