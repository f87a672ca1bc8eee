#pragma once

#include "home/composer_chip.h"
#include "store/lists/record_list_model.h"

#include <vector>

namespace quillet::app {

// The composer's chips for QML (roles kind, text, color, key); reset only when the chips changed,
// so a keystroke that finds the same things leaves the row alone.
class ComposerChipListModel : public RecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composer")

public:
    explicit ComposerChipListModel(QObject* parent = nullptr);
    void setChips(const std::vector<ComposerChip>& chips);
    const std::vector<ComposerChip>& chips() const { return chips_; }

private:
    std::vector<ComposerChip> chips_;
};

} // namespace quillet::app
