#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <vector>

namespace quillet::app {

class ItemListModel;

// The rows of an ItemListModel with every task first and every note after them, each kind in the
// source's order, with the source's roles. Rebuilt when the source resets.
class TasksThenNotesModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TasksThenNotesModel(QObject* parent = nullptr);
    void setSource(ItemListModel* source);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int taskCount() const { return taskCount_; }
    int noteCount() const { return int(order_.size()) - taskCount_; }
    // The row showing the item with that id; -1 when none does.
    int rowOf(const QString& itemId) const;

signals:
    void countsChanged();

private:
    void rebuild();

    QPointer<ItemListModel> source_;
    std::vector<int> order_; // source row of each row
    int taskCount_ = 0;
    bool resetting_ = false;
};

} // namespace quillet::app
