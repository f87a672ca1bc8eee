#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace quillet::app {

struct FlowLayoutResult {
    QList<QPointF> positions; // top-left corner of each chip, in order
    QSizeF size;              // the size the chips report needing
};

// Chips left to right, wrapping onto further rows; `spacing` separates chips and rows.
// A chip wraps only when it would cross `availableWidth` and is not first in its row, so a
// chip ending exactly on the width stays, and a too-wide chip gets a row of its own. Rows are
// top-aligned. With a width, the reported width is that width; without one nothing wraps and
// the width is the last row's, counting the spacing after each chip.
FlowLayoutResult flowLayout(const QList<QSizeF>& sizes, double spacing, std::optional<double> availableWidth);

} // namespace quillet::app
