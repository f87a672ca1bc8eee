#pragma once

#include <QColor>
#include <QString>
#include <string_view>
#include <vector>
#include <quillet/item.h>

namespace quillet::app {

// One chip of the editor's date row: a field of the item that the body carries no token for.
struct CanvasHeaderChip {
    enum class Action { clearPriority, clearStatus, unpin, unlinkGoal, person };

    Action action = Action::clearPriority;
    QString text;
    QColor color;
    bool underline = false;
    // The goal's or person's id; empty for the field chips.
    QString targetId;

    friend bool operator==(const CanvasHeaderChip&, const CanvasHeaderChip&) = default;
};

QString chipActionText(CanvasHeaderChip::Action action);

// Priority, status, pin, then goals and people in stored order; a value the body already names
// as a token shows no chip, so nothing is shown twice.
std::vector<CanvasHeaderChip> canvasHeaderChips(const Item& item, std::string_view body);

} // namespace quillet::app
