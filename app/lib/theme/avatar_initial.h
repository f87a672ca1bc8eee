#pragma once

#include <QString>

namespace quillet::app {

// The badge's initial: the text trimmed of whitespace and line breaks, its first user-perceived
// character upper-cased; "I" (the default display name's initial) when nothing is left.
QString avatarInitial(const QString& letter);

// The badge's font size in points for a badge diameter: 0.39 of it, never below 12.
double avatarFontSize(double badgeSize);

} // namespace quillet::app
