/*
 * Places chips in one pass with a running x, y and row height, treating a missing width as
 * infinite.
 */
#include "theme/flow_layout.h"

#include <algorithm>
#include <limits>

namespace quillet::app {

FlowLayoutResult flowLayout(const QList<QSizeF>& sizes, double spacing, std::optional<double> availableWidth) {
    const double width = availableWidth.value_or(std::numeric_limits<double>::infinity());
    FlowLayoutResult result;
    result.positions.reserve(sizes.size());
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const QSizeF& chip : sizes) {
        // At width 100 and spacing 8, after a 60 wide chip x is 68: a 32 wide chip ends on 100 and
        // stays, a 40 wide one wraps.
        if (x + chip.width() > width && x > 0) {
            x = 0;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        result.positions.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, chip.height());
        x += chip.width() + spacing;
    }
    result.size = QSizeF(availableWidth ? width : x, y + rowHeight);
    return result;
}

} // namespace quillet::app
