/*
 * Serves the popup's entries to QML as a flat list and keeps one highlighted row. setEntries
 * replaces the whole list in a model reset and moves the highlight back to the top;
 * setHighlightedRow moves it within the list and tells the view only about the rows affected.
 */
#include "editor/body/canvas_slash_entry_model.h"

#include <algorithm>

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
    case highlightedRole: return index.row() == highlighted_;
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
    // Taken before the move, since the signals after the reset depend on the old state. With row 3
    // of five highlighted, five new entries emit highlightedRowChanged (3 to 0) but not
    // countChanged.
    const bool countChanges = entries.size() != entries_.size();
    const int previous = highlighted_;
    beginResetModel();
    entries_ = std::move(entries);
    highlighted_ = entries_.empty() ? -1 : 0;
    endResetModel();
    if (countChanges) emit countChanged();
    if (highlighted_ != previous) emit highlightedRowChanged();
}

void CanvasSlashEntryModel::setHighlightedRow(int row) {
    if (entries_.empty()) return;
    // Needs at least one row, hence the return above: with none, the upper bound would be -1,
    // below the lower one.
    row = std::clamp(row, 0, rowCount() - 1);
    if (row == highlighted_) return;
    const int previous = highlighted_;
    highlighted_ = row;
    const QList<int> roles{highlightedRole};
    // The old row has to refresh too, or two rows would look highlighted.
    if (previous >= 0) emit dataChanged(index(previous), index(previous), roles);
    emit dataChanged(index(row), index(row), roles);
    emit highlightedRowChanged();
}

const CanvasSlashEntry* CanvasSlashEntryModel::highlightedEntry() const {
    if (highlighted_ < 0 || highlighted_ >= rowCount()) return nullptr;
    return &entries_[static_cast<std::size_t>(highlighted_)];
}

} // namespace quillet::app
