/*
 * Declares a flat model whose rows change only by replacing the whole list.
 */
#pragma once

#include "platform/place_search.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// The place suggestions of the location picker, whole and in the search's order.
class LocationCompletionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by LocationSearchModel")

public:
    // Roles start above Qt::UserRole so they cannot collide with Qt's built-in ones.
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCompletions(const QList<PlaceSuggestion>& completions);
    // A reference into the model: the next setCompletions changes what it shows.
    const QList<PlaceSuggestion>& completions() const { return completions_; }

private:
    QList<PlaceSuggestion> completions_;
};

} // namespace quillet::app
