/*
 * Splits keyboard navigation into two stateless steps: moveOf() turns a key into a move, and
 * moved() turns that move into a row, leaving the caller to keep the highlight.
 */
#include "common/list_highlight.h"

#include <algorithm>

namespace quillet::app {

ListHighlight::Move ListHighlight::moveOf(int key, Qt::KeyboardModifiers modifiers, bool withEnds) {
    // The arrows of the number pad come with the keypad flag.
    if (modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier)) return Move::none;
    switch (key) {
    case Qt::Key_Up: return Move::up;
    case Qt::Key_Down: return Move::down;
    case Qt::Key_PageUp: return Move::pageUp;
    case Qt::Key_PageDown: return Move::pageDown;
    case Qt::Key_Home: return withEnds ? Move::first : Move::none;
    case Qt::Key_End: return withEnds ? Move::last : Move::none;
    default: return Move::none;
    }
}

int ListHighlight::moved(int row, int count, Move move, int page) {
    if (count <= 0) return -1;
    page = std::max(page, 1);
    int to = row;
    switch (move) {
    // No move may keep -1, yet a row past the end of a shortened list is pulled back.
    case Move::none: return std::clamp(row, -1, count - 1);
    case Move::up: to = row - 1; break;
    case Move::down: to = row + 1; break;
    case Move::pageUp: to = row - page; break;
    // From no row, a page of 5 leads to row 4, the last of the first page.
    case Move::pageDown: to = row < 0 ? page - 1 : row + page; break;
    case Move::first: to = 0; break;
    case Move::last: to = count - 1; break;
    }
    return std::clamp(to, 0, count - 1);
}

} // namespace quillet::app
