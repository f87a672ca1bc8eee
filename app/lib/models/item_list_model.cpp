/*
 * Serves a vector of Item records to QML through three bands of roles: the whole record as a map,
 * one role for each Field, and the presentation roles that ItemRowPresenter computes from an item
 * and the shared row context. setItems replaces the vector under a model reset, while
 * setRowContext keeps the rows and announces changed roles. C++ callers reach the same vector
 * through itemAt and itemById, whose pointers point into it and so must not be kept across a later
 * setItems.
 */
#include "models/item_list_model.h"

#include "store/conversions.h"

namespace quillet::app {

namespace {

// Record fields, in role order after recordRole.
enum Field {
    // A field's role is recordRole + 1 + its value: kindField is 1, so it answers at recordRole +
    // 2. A new field needs a name at the same position in fieldNames and a case in field().
    idField,
    kindField,
    titleField,
    rawTextField,
    bodyMdField,
    statusField,
    priorityField,
    targetDateField,
    targetTimeField,
    categoryIdField,
    categoryNameField,
    isPinnedField,
    completedAtField,
    createdAtField,
    updatedAtField,
    goalsField,
    peopleField,
    subtasksField,
    attachmentsField,
    locationsField,
    linksField,
    subtasksDoneField,
    subtasksTotalField,
    fieldCount
};

// Indexed by Field, so the order must match the enum. A string left out shifts the names after it
// and leaves a null pointer at the end.
constexpr const char* fieldNames[fieldCount] = {
    "id",        "kind",         "title",    "rawText",     "bodyMd",      "status",    "priority",    "targetDate",
    "targetTime", "categoryId",  "categoryName", "isPinned", "completedAt", "createdAt", "updatedAt",   "goals",
    "people",    "subtasks",     "attachments", "locations", "links",      "subtasksDone", "subtasksTotal"};

QVariant field(const Item& item, int which) {
    switch (which) {
    case idField: return qs(item.id);
    case kindField: return enumText(item.kind);
    case titleField: return qs(item.title);
    case rawTextField: return qs(item.rawText);
    case bodyMdField: return qs(item.bodyMd);
    case statusField: return enumText(item.status);
    case priorityField: return enumText(item.priority);
    case targetDateField: return toVariant(item.targetDate);
    case targetTimeField: return toVariant(item.targetTime);
    case categoryIdField: return toVariant(item.categoryId);
    case categoryNameField: return toVariant(item.categoryName);
    case isPinnedField: return item.isPinned;
    case completedAtField: return toVariant(item.completedAt);
    case createdAtField: return qs(item.createdAt);
    case updatedAtField: return qs(item.updatedAt);
    case goalsField: return toVariantList(item.goals);
    case peopleField: return toVariantList(item.people);
    case subtasksField: return toVariantList(item.subtasks);
    case attachmentsField: return toVariantList(item.attachments);
    case locationsField: return toVariantList(item.locations);
    case linksField: return toStringList(item.links);
    case subtasksDoneField: return qlonglong(item.subtasksDone());
    case subtasksTotalField: return qlonglong(item.subtasksTotal());
    default: return {};
    }
}

} // namespace

// The last field role is recordRole + fieldCount. It must stay below the presenter's first role,
// or data() would answer a presenter role with a record field, as it tests the field band first.
static_assert(ItemListModel::recordRole + fieldCount < ItemRowPresenter::firstRole);

ItemListModel::ItemListModel(QObject* parent) : QAbstractListModel(parent) {}

void ItemListModel::setItems(const std::vector<Item>& records) {
    // Compared before items_ is overwritten; the signal waits until the reset has ended, so its
    // listeners read the new count.
    const bool countChanges = records.size() != items_.size();
    beginResetModel();
    items_ = records;
    endResetModel();
    if (countChanges) emit countChanged();
}

// A new active goal changes how rows look but not which rows exist, so four presenter roles are
// announced in place and no reset is made.
void ItemListModel::setRowContext(const ItemRowContext& context) {
    const bool goalChanged = context.activeGoalId != context_.activeGoalId;
    context_ = context;
    // With no items the last index would be row -1, which is no valid range to announce.
    if (goalChanged && !items_.empty())
        emit dataChanged(index(0), index(int(items_.size()) - 1),
                         {ItemRowPresenter::metaTextRole, ItemRowPresenter::metaColorRole,
                          ItemRowPresenter::hasDotRole, ItemRowPresenter::dotColorRole});
}

int ItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Item& item = items_[std::size_t(index.row())];
    if (role == recordRole) return toVariantMap(item);
    // Undoes the offset of the role numbers: recordRole + 1 gives field 0, the id.
    if (role > recordRole && role <= recordRole + fieldCount) return field(item, role - recordRole - 1);
    if (role >= ItemRowPresenter::firstRole && role < ItemRowPresenter::endRole)
        return ItemRowPresenter::data(item, context_, role);
    return {};
}

// Starts from the presenter's names and adds the record and field names; the number bands don't
// overlap, so no insert replaces a presenter role.
QHash<int, QByteArray> ItemListModel::itemRoleNames() {
    QHash<int, QByteArray> roles = ItemRowPresenter::roleNames();
    roles.insert(recordRole, QByteArrayLiteral("record"));
    for (int i = 0; i < fieldCount; ++i) roles.insert(recordRole + 1 + i, fieldNames[i]);
    return roles;
}

QVariantMap ItemListModel::get(int row) const {
    const Item* item = itemAt(row);
    return item ? toVariantMap(*item) : QVariantMap();
}

const Item* ItemListModel::itemAt(int row) const {
    if (row < 0 || std::size_t(row) >= items_.size()) return nullptr;
    return &items_[std::size_t(row)];
}

// A linear scan in which the first match wins. The key is converted once, before the loop, because
// the records hold std::string ids.
const Item* ItemListModel::itemById(const QString& id) const {
    const std::string key = id.toStdString();
    for (const Item& item : items_)
        if (item.id == key) return &item;
    return nullptr;
}

} // namespace quillet::app
