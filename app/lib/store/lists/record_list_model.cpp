/*
 * Serves rows held as maps to QML views, with one role for the whole row and one for each field
 * name given at construction. A subclass builds the rows and hands them over either in one reset
 * or as single-row changes found by comparing a key field. Both ways end by announcing the count,
 * if it changed, once the rows are in place.
 */
#include "store/lists/record_list_model.h"

#include <QSet>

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
    // Field roles start one above recordRole: recordRole + 1 is field 0, and with three fields
    // recordRole + 4 gives 3, which is out of range.
    const int field = role - recordRole - 1;
    if (field < 0 || field >= fieldNames_.size()) return {};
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
    const bool countChanges = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (countChanges) emit countChanged();
}

void RecordListModel::updateRows(QList<QVariantMap> rows, const QString& key) {
    const qsizetype before = rows_.size();
    QSet<QString> wanted;
    for (const QVariantMap& row : rows) wanted.insert(row.value(key).toString());
    // Backwards, so a removal shifts only rows already visited.
    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        if (wanted.contains(rows_.at(i).value(key).toString())) continue;
        beginRemoveRows({}, int(i), int(i));
        rows_.removeAt(i);
        endRemoveRows();
    }
    // Rows before i already match the target, so the search starts at i. Old A B C with new C A: B
    // is removed, C moves from 1 to 0, and A is then found at 1.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString id = rows.at(i).value(key).toString();
        qsizetype at = i;
        while (at < rows_.size() && rows_.at(at).value(key).toString() != id) ++at;
        if (at == rows_.size()) {
            beginInsertRows({}, int(i), int(i));
            rows_.insert(i, rows.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            // The move always goes up (at > i), so the destination row needs no adjustment for the
            // row taken out.
            beginMoveRows({}, int(at), int(at), {}, int(i));
            rows_.move(at, i);
            endMoveRows();
        }
        if (rows_.at(i) != rows.at(i)) {
            rows_[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (rows_.size() != before) emit countChanged();
}

} // namespace quillet::app
