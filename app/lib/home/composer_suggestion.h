#pragma once

#include "platform/apple_contact_candidate.h"

#include <QString>

namespace quillet::app {

// One entry of the mention strip: a stored person, or a device contact that is no stored person yet.
struct ComposerSuggestion {
    enum class Kind { person, contact };

    Kind kind = Kind::person;
    QString name;
    QString org;
    // The device contact a pick promotes; empty for people.
    AppleContactCandidate contact;

    friend bool operator==(const ComposerSuggestion&, const ComposerSuggestion&) = default;
};

} // namespace quillet::app
