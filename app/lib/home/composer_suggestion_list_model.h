#pragma once

#include "home/composer_suggestion.h"
#include "store/lists/record_list_model.h"

#include <vector>

namespace quillet::app {

// The mention strip for QML (roles kind "person" or "contact", name, org); reset only on change.
class ComposerSuggestionListModel : public RecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composer")

public:
    explicit ComposerSuggestionListModel(QObject* parent = nullptr);
    void setSuggestions(const std::vector<ComposerSuggestion>& suggestions);
    const std::vector<ComposerSuggestion>& suggestions() const { return suggestions_; }

private:
    std::vector<ComposerSuggestion> suggestions_;
};

} // namespace quillet::app
