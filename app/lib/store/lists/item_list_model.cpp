/*
 * Keeps its own copy of the items and answers a view's role reads from it on demand. The record
 * and its fields are converted here, while the row rules go to ItemRowPresenter together with the
 * row context. The meta info of the last row read is cached, so whatever replaces the items or the
 * context drops it before views are told to read again.
 */
#include "store/lists/item_list_model.h"

#include "store/lists/item_list_edit.h"

#include "store/conversions.h"

namespace quillet::app {

// Field roles follow recordRole directly, one per field; if they reached the presenter's first
// role, data() would take that role for a field.
static_assert(ItemListModel::recordRole + int(itemFieldCount) < ItemRowPresenter::firstRole);

ItemListModel::ItemListModel(QObject* parent) : QAbstractListModel(parent) {}

void ItemListModel::setItems(const std::vector<Item>& records) {
    const bool countChanges = records.size() != items_.size();
    beginResetModel();
    items_ = records;
    lastMeta_.reset();
    endResetModel();
    if (countChanges) emit countChanged();
}

void ItemListModel::editItems(std::optional<std::size_t> from, std::optional<std::size_t> to,
                              const std::optional<Item>& item) {
    const std::size_t count = items_.size();
    beginResetModel();
    ItemListEdit::apply(items_, from, to, item);
    lastMeta_.reset();
    endResetModel();
    if (items_.size() != count) emit countChanged();
}

void ItemListModel::setRowContext(const ItemRowContext& context) {
    // Compared before the context is overwritten. A new clock alone is stored without telling the
    // rows.
    const bool goalChanged = context.activeGoalId != context_.activeGoalId;
    context_ = context;
    lastMeta_.reset();
    if (goalChanged && !items_.empty())
        emit dataChanged(index(0), index(int(items_.size()) - 1),
                         {ItemRowPresenter::metaTextRole, ItemRowPresenter::metaColorRole,
                          ItemRowPresenter::hasDotRole, ItemRowPresenter::dotColorRole});
}

// Of the presenter's roles only the menu entries depend on the day, through their Today entry.
void ItemListModel::dayTurned() {
    if (!items_.empty())
        emit dataChanged(index(0), index(int(items_.size()) - 1), {ItemRowPresenter::menuEntriesRole});
}

int ItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Item& item = items_[std::size_t(index.row())];
    if (role == recordRole) return toVariantMap(item);
    // The first field has role recordRole + 1 and index 0, matching the numbering in
    // itemRoleNames().
    if (role > recordRole && role <= recordRole + int(itemFieldCount))
        return itemFields()[std::size_t(role - recordRole - 1)].value(item);
    if (role < ItemRowPresenter::firstRole || role >= ItemRowPresenter::endRole) return {};
    if (!ItemRowPresenter::readsMetaInfo(role)) return ItemRowPresenter::data(item, context_, role);
    if (!lastMeta_ || lastMeta_->row != index.row())
        lastMeta_ = RowMeta{index.row(), ItemRowPresenter::metaInfo(item, context_.activeGoalId)};
    return ItemRowPresenter::data(item, context_, role, &lastMeta_->meta);
}

QHash<int, QByteArray> ItemListModel::itemRoleNames() {
    QHash<int, QByteArray> roles = ItemRowPresenter::roleNames();
    roles.insert(recordRole, QByteArrayLiteral("record"));
    int role = recordRole;
    for (const ItemField& field : itemFields()) roles.insert(++role, field.name.toLatin1());
    return roles;
}

QVariantMap ItemListModel::get(int row) const {
    const Item* item = itemAt(row);
    return item ? toVariantMap(*item) : QVariantMap();
}

// The pointer leads into items_, so it must not be kept past the next setItems() or editItems().
const Item* ItemListModel::itemAt(int row) const {
    if (row < 0 || std::size_t(row) >= items_.size()) return nullptr;
    return &items_[std::size_t(row)];
}

const Item* ItemListModel::itemById(const QString& id) const {
    const std::string key = id.toStdString();
    for (const Item& item : items_)
        if (item.id == key) return &item;
    return nullptr;
}

} // namespace quillet::app
