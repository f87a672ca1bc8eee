#pragma once

#include "store/lists/item_row_presenter.h"

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>
#include <quillet/records.h>

namespace quillet::app {

// Items for QML; reset only when the store's list changed. Each record field is a role ("record"
// gives the whole row as a map), and the row rules of ItemRowPresenter are roles too. Nothing is
// converted up front: a role is computed when a delegate reads it, so a long list arrives at once.
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static constexpr int recordRole = Qt::UserRole;

    explicit ItemListModel(QObject* parent = nullptr);
    void setItems(const std::vector<Item>& records);
    // The same list with one item's row moved, replaced, added or taken out (ItemListEdit), told
    // as a reset like setItems.
    void editItems(std::optional<std::size_t> from, std::optional<std::size_t> to, const std::optional<Item>& item);
    // The open goal and the clock the row roles are computed against; rows are told when the goal
    // changes.
    void setRowContext(const ItemRowContext& context);
    const ItemRowContext& rowContext() const { return context_; }
    // The local day turned: the roles that compare with today are told for every row.
    void dayTurned();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return itemRoleNames(); }
    // The same for every item list, so views over proxies know them before any rows arrive.
    static QHash<int, QByteArray> itemRoleNames();

    int count() const { return int(items_.size()); }
    // The whole row as a map; empty out of range.
    Q_INVOKABLE QVariantMap get(int row) const;
    // The row's item; null when out of range.
    const Item* itemAt(int row) const;
    // The loaded item with that id; null when none.
    const Item* itemById(const QString& id) const;

signals:
    void countChanged();

private:
    std::vector<Item> items_;
    ItemRowContext context_;
    // The facts line of the row read last: a row asks for its four roles one after another.
    struct RowMeta {
        int row;
        ItemRowPresenter::MetaInfo meta;
    };
    mutable std::optional<RowMeta> lastMeta_;
};

} // namespace quillet::app
