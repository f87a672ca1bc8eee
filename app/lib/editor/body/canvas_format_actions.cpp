/*
 * Edits marker text on a QTextDocument for the format keys: a prefix on one line, a checklist
 * mark, or a marker pair around a range. The functions hold no state; they clamp the offsets they
 * are given and edit through a QTextCursor, and two of them hand back the offsets the caller
 * should select next.
 */
#include "editor/body/canvas_format_actions.h"

#include "editor/body/canvas_text_attributes.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <quillet/canvas_formatter.h>

namespace quillet::app {

namespace {

// characterCount includes the document's closing paragraph separator, so an empty document counts
// 1 and gives length 0, the last valid caret offset.
int textLength(const QTextDocument& document) { return document.characterCount() - 1; }

} // namespace

int CanvasFormatActions::toggleLinePrefix(QTextDocument& document, int caret, const QString& prefix) {
    const int c = std::clamp(caret, 0, textLength(document));
    const QTextBlock block = document.findBlock(c);
    const int lineStart = block.position();
    const int p = static_cast<int>(prefix.size());
    QTextCursor cursor(&document);
    cursor.setPosition(lineStart);
    if (block.text().startsWith(prefix)) {
        cursor.setPosition(lineStart + p, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // A caret inside the removed prefix stops at the line start: with the line at 10, a
        // two-character prefix and the caret at 11, max(10, 9) gives 10.
        return std::max(lineStart, c - p);
    }
    cursor.insertText(prefix, CanvasTextAttributes::text());
    return c + p;
}

bool CanvasFormatActions::toggleCheckbox(QTextDocument& document, int caret) {
    const QTextBlock block = document.findBlock(std::clamp(caret, 0, textLength(document)));
    const auto toggle = QuilletCanvasFormatter::checkboxToggle(block.text().toStdString());
    if (!toggle) return false;
    const int mark = block.position() + static_cast<int>(toggle->utf16Offset);
    QTextCursor cursor(&document);
    cursor.setPosition(mark);
    cursor.setPosition(mark + 1, QTextCursor::KeepAnchor);
    cursor.insertText(QString::fromStdString(toggle->mark), CanvasTextAttributes::text());
    return true;
}

CanvasFormatActions::Selection CanvasFormatActions::wrapSelection(QTextDocument& document, int start, int end,
                                                                  const QString& prefix, const QString& suffix) {
    const int length = textLength(document);
    const int from = std::clamp(std::min(start, end), 0, length);
    const int to = std::clamp(std::max(start, end), 0, length);
    const QTextCharFormat plain = CanvasTextAttributes::text();
    const int p = static_cast<int>(prefix.size());
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    if (from == to) {
        cursor.setPosition(from);
        cursor.insertText(prefix + suffix, plain);
        cursor.endEditBlock();
        return {from + p, from + p};
    }
    // The suffix first, so the start does not move before the prefix goes in.
    cursor.setPosition(to);
    cursor.insertText(suffix, plain);
    cursor.setPosition(from);
    cursor.insertText(prefix, plain);
    cursor.endEditBlock();
    // Both ends shift by the prefix alone: 4 to 8 wrapped in ** becomes 6 to 10, over the same
    // text.
    return {from + p, to + p};
}

} // namespace quillet::app
