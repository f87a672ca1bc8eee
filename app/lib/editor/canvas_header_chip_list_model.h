#pragma once

#include "editor/canvas_header_chip.h"
#include "store/lists/record_list_model.h"

#include <vector>

namespace quillet::app {

// The editor's header chips for QML (roles text, color, underline, action, targetId); reset only
// when the chips changed, so ordinary typing leaves the row alone.
class CanvasHeaderChipListModel : public RecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the canvas editor's view model")

public:
    explicit CanvasHeaderChipListModel(QObject* parent = nullptr);
    void setChips(const std::vector<CanvasHeaderChip>& chips);
    const std::vector<CanvasHeaderChip>& chips() const { return chips_; }

private:
    std::vector<CanvasHeaderChip> chips_;
};

} // namespace quillet::app
