#pragma once

#include <Qt>

namespace quillet::app {

// The highlighted row of a list that is chosen from while the keyboard stays in a text field (the
// editor's slash list, the pickers' search fields): Up and Down step one row, Page Up and Page
// Down a page, Home and End go to the ends, and every move stops at the ends. Row -1 is none;
// any step from it starts at the first row.
struct ListHighlight {
    ListHighlight() = delete;

    enum class Move { none, up, down, pageUp, pageDown, first, last };

    // The move of a key pressed without Shift, Control, Alt or Meta; Home and End count only
    // `withEnds` (a search field keeps them for its own caret).
    static Move moveOf(int key, Qt::KeyboardModifiers modifiers, bool withEnds);
    // The row `move` leads to from `row` in a list of `count` rows, `page` rows to a page; -1 for
    // an empty list.
    static int moved(int row, int count, Move move, int page);
};

} // namespace quillet::app
