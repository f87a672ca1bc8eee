#pragma once

#include "editor/body/canvas_slash_entry.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quillet::app {

// The rows of the editor's slash and mention popup; the first row is the highlighted one, the
// row Return applies.
class CanvasSlashEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the canvas input controller")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { prefixRole = Qt::UserRole + 1, keyRole, descRole, colorHexRole, highlightedRole };

    explicit CanvasSlashEntryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(std::vector<CanvasSlashEntry> entries);
    const std::vector<CanvasSlashEntry>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.empty(); }

signals:
    void countChanged();

private:
    std::vector<CanvasSlashEntry> entries_;
};

} // namespace quillet::app
