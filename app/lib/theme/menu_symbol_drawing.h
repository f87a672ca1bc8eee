#pragma once

#include <QColor>
#include <QSizeF>

#include "theme/menu_symbol.h"

class QPainter;

namespace quillet::app {

// Draws the symbol on the icons' grid and pen, in the square centred in `area`.
void drawMenuSymbol(QPainter& painter, MenuSymbol symbol, QSizeF area, const QColor& color);

} // namespace quillet::app
