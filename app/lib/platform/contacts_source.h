#pragma once

#include "platform/apple_contact_candidate.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace quillet::app {

enum class ContactsAuthorization { notDetermined, authorized, denied };

// The address book: people the user can turn into stored ones. Futures finish on the main thread.
class ContactsSource {
public:
    // Asks the user whether the folder may be read; the future gives the answer.
    using AccessPrompt = std::function<QFuture<bool>(const QString& folder)>;

    virtual ~ContactsSource() = default;
    // Read without asking.
    virtual ContactsAuthorization authorizationStatus() const = 0;
    // Asks only while not determined; true when the address book may be read.
    virtual QFuture<bool> requestAccessIfNeeded() = 0;
    // Every contact with a name (and, when asked, a usable phone), sorted by name; empty without
    // access.
    virtual QFuture<QList<AppleContactCandidate>> fetchAllContacts(bool onlyWithPhone) = 0;
    virtual void setAccessPrompt(AccessPrompt prompt) = 0;
    // The user's own answer from the settings, kept as the prompt's answer would be; none when
    // stored, else why not ("Could not write <file> (<reason>)").
    virtual std::optional<QString> setAccessAllowed(bool allowed) = 0;
};

} // namespace quillet::app
