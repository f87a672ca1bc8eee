#pragma once

#include <QColor>
#include <QString>

namespace quillet::app {

// One removable chip of the composer's live preview: what the parser found and what a tap drops.
struct ComposerChip {
    enum class Kind { goal, person, date, status, priority, category };

    Kind kind = Kind::goal;
    QString text;
    QColor color;
    // The goal's id or the person's name; empty for the single chips.
    QString key;

    friend bool operator==(const ComposerChip&, const ComposerChip&) = default;
};

QString chipKindText(ComposerChip::Kind kind);

} // namespace quillet::app
