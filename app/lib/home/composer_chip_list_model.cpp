/*
 * Turns the composer's chips into one variant map per row for the base list model, and keeps the
 * chips themselves so that the next call can compare against them.
 */
#include "home/composer_chip_list_model.h"

namespace quillet::app {

ComposerChipListModel::ComposerChipListModel(QObject* parent)
    : RecordListModel({"kind", "text", "color", "key"}, parent) {}

void ComposerChipListModel::setChips(const std::vector<ComposerChip>& chips) {
    if (chips == chips_) return;
    chips_ = chips;
    QList<QVariantMap> rows;
    rows.reserve(qsizetype(chips.size()));
    for (const ComposerChip& chip : chips)
        rows << QVariantMap{{"kind", chipKindText(chip.kind)}, {"text", chip.text}, {"color", chip.color},
                            {"key", chip.key}};
    resetRows(std::move(rows));
}

} // namespace quillet::app
