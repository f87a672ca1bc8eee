/*
 * Shows an item model regrouped by kind without copying any item: order_ maps each row here to a
 * source row, and data reads through that map. Resets, insertions and removals in the source lead
 * to rebuild, which makes the map and taskCount_ anew inside a model reset.
 */
#include "home/tasks_then_notes_model.h"

#include "store/lists/item_list_model.h"

#include <utility>

namespace quillet::app {

TasksThenNotesModel::TasksThenNotesModel(QObject* parent) : QAbstractListModel(parent) {}

void TasksThenNotesModel::setSource(ItemListModel* source) {
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source) {
        // Bracket the source's reset, so views never ask for rows the source no longer has.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            beginResetModel();
            // Tells rebuild that this reset has already begun, so it only has to end it.
            resetting_ = true;
        });
        connect(source, &QAbstractItemModel::modelReset, this, &TasksThenNotesModel::rebuild);
        connect(source, &QAbstractItemModel::rowsInserted, this, &TasksThenNotesModel::rebuild);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &TasksThenNotesModel::rebuild);
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    // Neighbouring source rows can lie far apart here, so the whole range is
                    // announced instead of a mapped one.
                    if (!order_.empty()) emit dataChanged(index(0), index(int(order_.size()) - 1), roles);
                });
    }
    rebuild();
}

void TasksThenNotesModel::rebuild() {
    // Reads and clears the flag in one step. Insertions, removals and setSource arrive with it
    // unset, so the reset begins here; beginning it twice would leave one without its
    // endResetModel.
    if (!std::exchange(resetting_, false)) beginResetModel();
    order_.clear();
    taskCount_ = 0;
    if (source_) {
        const int count = source_->rowCount();
        order_.reserve(std::size_t(count));
        // Two passes keep the source's order within each kind: note, task, note, task gives order_
        // {1, 3, 0, 2} and taskCount_ 2.
        for (int row = 0; row < count; ++row)
            if (source_->itemAt(row)->kind == ItemKind::task) order_.push_back(row);
        taskCount_ = int(order_.size());
        for (int row = 0; row < count; ++row)
            if (source_->itemAt(row)->kind != ItemKind::task) order_.push_back(row);
    }
    endResetModel();
    emit countsChanged();
}

int TasksThenNotesModel::rowOf(const QString& itemId) const {
    if (!source_) return -1;
    const std::string id = itemId.toStdString();
    for (std::size_t row = 0; row < order_.size(); ++row)
        if (source_->itemAt(order_[row])->id == id) return int(row);
    return -1;
}

int TasksThenNotesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(order_.size());
}

QVariant TasksThenNotesModel::data(const QModelIndex& index, int role) const {
    if (!source_ || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    return source_->data(source_->index(order_[std::size_t(index.row())]), role);
}

QHash<int, QByteArray> TasksThenNotesModel::roleNames() const {
    return ItemListModel::itemRoleNames();
}

} // namespace quillet::app
