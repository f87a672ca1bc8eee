/*
 * Computes the popup's rectangle: the size from the row count and container width, then the side
 * of the caret to put it on.
 */
#include "editor/body/canvas_slash_popup_placement.h"

#include <algorithm>

namespace quillet::app {

QRectF CanvasSlashPopupPlacement::place(const QRectF& caret, const QSizeF& container, int rows) {
    // Ten rows count as seven: 7 * 35 + 12 = 257. A negative count leaves just the insets, 12.
    const double h = std::min(std::max(rows, 0), maxVisibleRows) * rowHeight + verticalInsets;
    const double width = container.width();
    const double w = std::min(std::max(width - 28, 220.0), 286.0);
    const double x = std::max(std::min(std::max(width - w - 14, 14.0), caret.left()), 14.0);
    const double below = container.height() - caret.bottom() - 10;
    double y = 0;
    if (below >= h || caret.top() <= below)
        y = std::min(std::max(container.height() - h - 8, 8.0), caret.bottom() + 6);
    else
        y = std::max(caret.top() - h - 6, 8.0);
    return {x, y, w, h};
}

} // namespace quillet::app
