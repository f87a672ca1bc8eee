/*
 * Copies the header chips into rows for QML, and does nothing when the new chips equal the ones
 * already held.
 */
#include "editor/canvas_header_chip_list_model.h"

namespace quillet::app {

CanvasHeaderChipListModel::CanvasHeaderChipListModel(QObject* parent)
    : RecordListModel({"text", "color", "underline", "action", "targetId"}, parent) {}

void CanvasHeaderChipListModel::setChips(const std::vector<CanvasHeaderChip>& chips) {
    if (chips == chips_) return;
    chips_ = chips;
    QList<QVariantMap> rows;
    rows.reserve(qsizetype(chips.size()));
    for (const CanvasHeaderChip& chip : chips)
        rows << QVariantMap{{"text", chip.text}, {"color", chip.color}, {"underline", chip.underline},
                            {"action", chipActionText(chip.action)}, {"targetId", chip.targetId}};
    // The field chips all have an empty targetId, so that role could not serve as a row key.
    resetRows(std::move(rows));
}

} // namespace quillet::app
