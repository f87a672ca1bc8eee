#pragma once

#include <QRectF>
#include <QSizeF>

namespace quillet::app {

// Where the slash popup sits in the editor's container: under the caret, or above it when the
// room below is too small and the caret lies lower than that room is high; never closer than 14
// to the left edge, at most seven rows high (it scrolls beyond that).
struct CanvasSlashPopupPlacement {
    CanvasSlashPopupPlacement() = delete;

    static constexpr double rowHeight = 35;
    static constexpr int maxVisibleRows = 7;
    static constexpr double verticalInsets = 12;

    // `caret` in the container's coordinates.
    static QRectF place(const QRectF& caret, const QSizeF& container, int rows);
};

} // namespace quillet::app
