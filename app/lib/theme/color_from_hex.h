#pragma once

#include <QColor>
#include <QStringView>

namespace quillet::app {

// The one reading of a colour text (palette constants, goal and tag colours, one-off colours).
// The text is trimmed of everything but letters, marks and digits at both ends; an optional
// "0x" and the leading hex digits form the number (0 when there are none). Exactly six
// user-perceived characters give that number's three bytes; any other length gives white.
// Never fails; the result is opaque.
QColor colorFromHex(QStringView text);

} // namespace quillet::app
