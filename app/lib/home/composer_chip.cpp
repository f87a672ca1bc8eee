/*
 * Gives each chip kind the fixed lower-case word that the chip list model passes to QML as its
 * kind role; a value outside the enum gives an empty string.
 */
#include "home/composer_chip.h"

namespace quillet::app {

QString chipKindText(ComposerChip::Kind kind) {
    switch (kind) {
    case ComposerChip::Kind::goal: return QStringLiteral("goal");
    case ComposerChip::Kind::person: return QStringLiteral("person");
    case ComposerChip::Kind::date: return QStringLiteral("date");
    case ComposerChip::Kind::status: return QStringLiteral("status");
    case ComposerChip::Kind::priority: return QStringLiteral("priority");
    case ComposerChip::Kind::category: return QStringLiteral("category");
    }
    return {};
}

} // namespace quillet::app
