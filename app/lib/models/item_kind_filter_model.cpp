/*
 * Narrows an item model to the top-level rows of one kind, fixed at construction.
 */
#include "models/item_kind_filter_model.h"

#include "models/item_list_model.h"

namespace quillet::app {

ItemKindFilterModel::ItemKindFilterModel(ItemKind kind, QObject* parent) : QSortFilterProxyModel(parent), kind_(kind) {}

void ItemKindFilterModel::setItems(ItemListModel* items) {
    // Set before setSourceModel, because filterAcceptsRow reads items_ and rejects every row while
    // it is null.
    items_ = items;
    setSourceModel(items);
}

bool ItemKindFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid() || !items_) return false;
    const Item* item = items_->itemAt(sourceRow);
    return item && item->kind == kind_;
}

} // namespace quillet::app
