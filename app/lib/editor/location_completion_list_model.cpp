/*
 * Serves a replaceable list of place suggestions to QML as flat rows with a title and a subtitle.
 */
#include "editor/location_completion_list_model.h"

namespace quillet::app {

int LocationCompletionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(completions_.size());
}

QVariant LocationCompletionListModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty value, as can happen with an index kept from a longer
    // list.
    if (!index.isValid() || index.row() >= completions_.size()) return {};
    const PlaceSuggestion& suggestion = completions_[index.row()];
    switch (role) {
    case TitleRole: return suggestion.title;
    case SubtitleRole: return suggestion.subtitle;
    default: return {};
    }
}

QHash<int, QByteArray> LocationCompletionListModel::roleNames() const {
    return {{TitleRole, "title"}, {SubtitleRole, "subtitle"}};
}

void LocationCompletionListModel::setCompletions(const QList<PlaceSuggestion>& completions) {
    // Blank to blank is skipped, sparing modelReset listeners a pointless reset.
    if (completions_.isEmpty() && completions.isEmpty()) return;
    beginResetModel();
    completions_ = completions;
    endResetModel();
}

} // namespace quillet::app
