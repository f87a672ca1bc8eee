#pragma once

#include "platform/apple_contact_candidate.h"

#include <QList>
#include <functional>

namespace quillet::app {

// The address book as the home screen's preload sees it; empty hooks mean the store's own.
struct ContactsAccess {
    // The current permission, read without asking.
    std::function<bool()> isAuthorized;
    // Reads every contact off the main thread; `done` runs on the main thread with the list.
    std::function<void(bool onlyWithPhone, std::function<void(QList<AppleContactCandidate>)> done)> fetchAllContacts;
};

} // namespace quillet::app
