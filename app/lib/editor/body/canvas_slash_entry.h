#pragma once

#include "platform/apple_contact_candidate.h"

#include <QString>

#include <optional>
#include <quillet/goal.h>
#include <quillet/person.h>

namespace quillet::app {

// One row of the slash and mention popup: a command, a goal, a stored person or an address-book
// contact (at most one of the three records is set).
struct CanvasSlashEntry {
    QString id;
    QString prefix;
    QString key;
    QString desc;
    QString colorHex;
    std::optional<Goal> goal;
    std::optional<Person> person;
    std::optional<AppleContactCandidate> appleContact;
};

} // namespace quillet::app
