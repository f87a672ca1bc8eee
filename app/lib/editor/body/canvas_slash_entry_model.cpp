#include "editor/body/canvas_slash_entry_model.h"

namespace quillet::app {

CanvasSlashEntryModel::CanvasSlashEntryModel(QObject* parent) : QAbstractListModel(parent) {}

int CanvasSlashEntryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant CanvasSlashEntryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const CanvasSlashEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case prefixRole: return entry.prefix;
    case keyRole: return entry.key;
    case descRole: return entry.desc;
    case colorHexRole: return entry.colorHex;
    case highlightedRole: return index.row() == 0;
    default: return {};
    }
}

QHash<int, QByteArray> CanvasSlashEntryModel::roleNames() const {
    return {{prefixRole, "prefix"},
            {keyRole, "key"},
            {descRole, "desc"},
            {colorHexRole, "colorHex"},
            {highlightedRole, "highlighted"}};
}

void CanvasSlashEntryModel::setEntries(std::vector<CanvasSlashEntry> entries) {
    const bool countChanges = entries.size() != entries_.size();
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
    if (countChanges) emit countChanged();
}

} // namespace quillet::app
