#pragma once

#include <QColor>
#include <QStringView>

namespace quillet::app {

// The editor's own reading of a colour text, kept apart from the theme's colorFromHex: the text
// is trimmed of everything but letters, marks and digits at both ends, an optional "0x" and the
// leading hex digits form a 64-bit number (saturating; 0 when there are none), and its low 24 bits
// are red, green and blue. No length check, so "blue" reads as 0x0B. Opaque, never fails.
QColor canvasColorFromHex(QStringView text);

} // namespace quillet::app
