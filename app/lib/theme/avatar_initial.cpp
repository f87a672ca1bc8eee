/*
 * Works out the letter and the type size for an avatar badge.
 */
#include "theme/avatar_initial.h"

#include <algorithm>

#include "quillet/text.h"

namespace quillet::app {

QString avatarInitial(const QString& letter) {
    const std::string trimmed = text::trimWhitespaceAndNewlines(letter.toStdString());
    if (trimmed.empty()) return QStringLiteral("I");
    return QString::fromStdString(text::uppercased(text::graphemePrefix(trimmed, 1)));
}

// A badge of 40 gives 15.6; one of 24 gives 9.36, raised to 12.
double avatarFontSize(double badgeSize) { return std::max(0.39 * badgeSize, 12.0); }

} // namespace quillet::app
