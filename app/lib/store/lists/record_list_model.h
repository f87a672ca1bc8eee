#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// A list of records for QML, one role per field plus "record" for the whole row. Rows are built
// when the store's list changes; data() never reaches the database.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    RecordListModel(QList<QByteArray> fieldNames, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }
    // The whole row as a map; empty out of range.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

protected:
    // Replaces every row in one reset.
    void resetRows(QList<QVariantMap> rows);
    // Turns the rows into `rows` by removing, moving, inserting and changing single rows, matched
    // by their `key` field (unique in each list), so a view keeps the delegates of rows that stay
    // and never sees a reset while it is still making one.
    void updateRows(QList<QVariantMap> rows, const QString& key);

private:
    QList<QByteArray> fieldNames_;
    QList<QVariantMap> rows_;
};

} // namespace quillet::app
