#pragma once

#include <QString>
#include <QTextDocument>

namespace quillet::app {

// The line marker and span marker edits of the format keys, each one undo step on the document,
// plain text in the body's default look. Positions are offsets into the document's text.
struct CanvasFormatActions {
    CanvasFormatActions() = delete;

    struct Selection {
        int start = 0;
        int end = 0;
        friend bool operator==(const Selection&, const Selection&) = default;
    };

    // Removes `prefix` from the start of the caret's line when the line begins with it exactly,
    // else puts it there (in front of any indent or other marker). Returns the new caret.
    static int toggleLinePrefix(QTextDocument& document, int caret, const QString& prefix);
    // Ticks the caret's line when it is an open checklist line and unticks a ticked one; false
    // (and nothing changed) for any other line. The caret keeps its place.
    static bool toggleCheckbox(QTextDocument& document, int caret);
    // Puts `prefix` before and `suffix` after [start, end), leaving what lies between untouched
    // (tokens keep their objects). Returns the selection over the same content, or the caret
    // between the markers when nothing was selected. Never unwraps.
    static Selection wrapSelection(QTextDocument& document, int start, int end, const QString& prefix,
                                   const QString& suffix);
};

} // namespace quillet::app
