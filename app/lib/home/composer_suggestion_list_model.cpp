/*
 * Publishes the composer's suggestions as rows for the mention strip, keeping the typed list
 * beside them.
 */
#include "home/composer_suggestion_list_model.h"

namespace quillet::app {

ComposerSuggestionListModel::ComposerSuggestionListModel(QObject* parent)
    : RecordListModel({"kind", "name", "org"}, parent) {}

void ComposerSuggestionListModel::setSuggestions(const std::vector<ComposerSuggestion>& suggestions) {
    if (suggestions == suggestions_) return;
    // The rows carry no device contact; it stays in this copy, whose order matches the rows, so a
    // row number finds the full entry.
    suggestions_ = suggestions;
    QList<QVariantMap> rows;
    rows.reserve(qsizetype(suggestions.size()));
    for (const ComposerSuggestion& s : suggestions)
        rows << QVariantMap{{"kind", s.kind == ComposerSuggestion::Kind::person ? QStringLiteral("person")
                                                                               : QStringLiteral("contact")},
                            {"name", s.name},
                            {"org", s.org}};
    resetRows(std::move(rows));
}

} // namespace quillet::app
