#pragma once

#include <QColor>
#include <QSizeF>

#include "theme/quillet_icon_name.h"

class QPainter;

namespace quillet::app {

// Draws the icon in the square centred in `area` (origin at the painter's 0, 0).
void drawQuilletIcon(QPainter& painter, QuilletIconName name, QSizeF area, const QColor& color);

} // namespace quillet::app
