/*
 * Exposes a list of QVariantMap rows to QML, with role names taken from the field list given at
 * construction. The position of a name in that list fixes its role number, so data and roleNames
 * must use the same offset.
 */
#include "models/record_list_model.h"

namespace quillet::app {

namespace {
constexpr int recordRole = Qt::UserRole;
}

RecordListModel::RecordListModel(QList<QByteArray> fieldNames, QObject* parent)
    : QAbstractListModel(parent), fieldNames_(std::move(fieldNames)) {}

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const QVariantMap& row = rows_.at(index.row());
    if (role == recordRole) return row;
    // Field 0 sits one above recordRole. Built-in roles such as Qt::DisplayRole lie below it and
    // come out negative, so the range check turns them away.
    const int field = role - recordRole - 1;
    if (field < 0 || field >= fieldNames_.size()) return {};
    // A row without this key yields an invalid QVariant.
    return row.value(QString::fromLatin1(fieldNames_.at(field)));
}

QHash<int, QByteArray> RecordListModel::roleNames() const {
    QHash<int, QByteArray> roles{{recordRole, QByteArrayLiteral("record")}};
    for (int i = 0; i < fieldNames_.size(); ++i) roles.insert(recordRole + 1 + i, fieldNames_.at(i));
    return roles;
}

QVariantMap RecordListModel::get(int row) const {
    if (row < 0 || row >= rows_.size()) return {};
    return rows_.at(row);
}

void RecordListModel::resetRows(QList<QVariantMap> rows) {
    // Taken before the move replaces the old rows.
    const bool countChanges = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (countChanges) emit countChanged();
}

} // namespace quillet::app
