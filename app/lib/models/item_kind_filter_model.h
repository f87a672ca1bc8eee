#pragma once

#include <QSortFilterProxyModel>
#include <quillet/enums.h>

namespace quillet::app {

class ItemListModel;

// The rows of one kind of an ItemListModel, in the source's order.
class ItemKindFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    ItemKindFilterModel(ItemKind kind, QObject* parent = nullptr);
    void setItems(ItemListModel* items);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ItemKind kind_;
    ItemListModel* items_ = nullptr;
};

} // namespace quillet::app
