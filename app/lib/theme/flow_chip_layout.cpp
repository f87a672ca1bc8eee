/*
 * Keeps child chips wrapped by letting each relevant change request a polish, so several changes
 * before a frame share one layout pass. That pass measures the chips, runs flowLayout, reports the
 * implicit size and then places them.
 */
#include "theme/flow_chip_layout.h"

#include "theme/flow_layout.h"

namespace quillet::app {

FlowChipLayout::FlowChipLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowChipLayout::setSpacing(double spacing) {
    if (qFuzzyCompare(m_spacing, spacing)) return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

QList<QQuickItem*> FlowChipLayout::chips() const {
    QList<QQuickItem*> result;
    for (QQuickItem* child : childItems()) {
        // Delegate generators such as Repeater are children without a size; they hold no chip.
        if (!child->isVisible() || (child->implicitWidth() <= 0 && child->implicitHeight() <= 0)) continue;
        result.append(child);
    }
    return result;
}

void FlowChipLayout::updatePolish() {
    const QList<QQuickItem*> items = chips();
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (QQuickItem* item : items) sizes.append(QSizeF(item->implicitWidth(), item->implicitHeight()));

    // First the size the chips need for the proposed width, then the placement in the bounds
    // the item ends up with (the same width unless a parent overrides it).
    const std::optional<double> proposed = widthValid() ? std::optional<double>(width()) : std::nullopt;
    const FlowLayoutResult needed = flowLayout(sizes, m_spacing, proposed);
    setImplicitSize(needed.size.width(), needed.size.height());

    // Without an explicit width the comparison is false, and the chips are placed in the width
    // that setImplicitSize has just led to.
    const FlowLayoutResult placed = proposed == width() ? needed : flowLayout(sizes, m_spacing, width());
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->setPosition(placed.positions[i]);
        items[i]->setSize(sizes[i]);
    }
}

void FlowChipLayout::watch(QQuickItem* child) {
    // Qt::UniqueConnection keeps a child watched twice from being connected twice.
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void FlowChipLayout::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemChildAddedChange) {
        watch(value.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // A chip moved to another parent must no longer trigger layouts here.
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    } else if (change == ItemSceneChange) {
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void FlowChipLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height has no part in wrapping, so a change of height alone needs no new pass.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

} // namespace quillet::app
