#pragma once

#include "editor/body/canvas_slash_entry.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quillet::app {

// The rows of the editor's slash and mention popup and the highlighted one, the row Return, Enter
// and Tab apply. A new list highlights its first row; the arrow keys move the highlight.
class CanvasSlashEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the canvas input controller")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // -1 while the list is empty.
    Q_PROPERTY(int highlightedRow READ highlightedRow NOTIFY highlightedRowChanged)

public:
    enum Role { prefixRole = Qt::UserRole + 1, keyRole, descRole, colorHexRole, highlightedRole };

    explicit CanvasSlashEntryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(std::vector<CanvasSlashEntry> entries);
    const std::vector<CanvasSlashEntry>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.empty(); }
    int highlightedRow() const { return highlighted_; }
    // Clamped to the rows.
    void setHighlightedRow(int row);
    // The row Return applies; nullptr while the list is empty.
    const CanvasSlashEntry* highlightedEntry() const;

signals:
    void countChanged();
    void highlightedRowChanged();

private:
    std::vector<CanvasSlashEntry> entries_;
    int highlighted_ = -1;
};

} // namespace quillet::app
