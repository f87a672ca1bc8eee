#pragma once

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace quillet::app {

// The body's plain look: every piece of plain text the editor inserts carries these, and the line
// styling starts each restyle from them.
struct CanvasTextAttributes {
    CanvasTextAttributes() = delete;

    static constexpr double lineSpacing = 5.5;
    static constexpr double paragraphSpacing = 3;

    // The body font (system 15.5 regular) in #ECEEF2.
    static QTextCharFormat text();
    // Line spacing 5.5 and paragraph spacing 3.
    static QTextBlockFormat block();
    static QColor textColor();
};

} // namespace quillet::app
