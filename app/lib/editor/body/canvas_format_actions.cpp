#include "editor/body/canvas_format_actions.h"

#include "editor/body/canvas_text_attributes.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace quillet::app {

namespace {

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
        return std::max(lineStart, c - p);
    }
    cursor.insertText(prefix, CanvasTextAttributes::text());
    return c + p;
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
    return {from + p, to + p};
}

} // namespace quillet::app
