/*
 * Serves contact fetches from a list in memory, gated by a status that is set directly, through
 * setAccessAllowed() or by the prompt's answer. A fetch asks for access first, so it can itself
 * bring up the prompt.
 */
#pragma once

#include "platform/contacts_source.h"

#include <QtCore/qfuture.h>
#include <algorithm>

namespace quillet::app {

// Test double: a fixed list of contacts and a status the test sets. Asking while not determined
// goes through the prompt like the real one and keeps the answer.
class FakeContactsSource : public ContactsSource {
public:
    ContactsAuthorization authorizationStatus() const override { return status; }
    QFuture<bool> requestAccessIfNeeded() override {
        // Without a prompt, an undetermined status answers false and stays undetermined, so a
        // later call can still ask.
        if (status != ContactsAuthorization::notDetermined || !prompt_)
            return QtFuture::makeReadyFuture(status == ContactsAuthorization::authorized);
        // The status changes when the prompt's future finishes; a second call before then prompts
        // again. The continuation uses this object, which must outlive it.
        return prompt_(folder).then([this](bool allowed) {
            status = allowed ? ContactsAuthorization::authorized : ContactsAuthorization::denied;
            return allowed;
        });
    }
    QFuture<QList<AppleContactCandidate>> fetchAllContacts(bool onlyWithPhone) override {
        return requestAccessIfNeeded().then([this, onlyWithPhone](bool allowed) {
            QList<AppleContactCandidate> out;
            if (!allowed) return out;
            // Runs once access is settled, so it sees the list as it is then; its order is kept,
            // not sorted.
            std::copy_if(
                contacts.begin(), contacts.end(), std::back_inserter(out),
                [&](const AppleContactCandidate& c) { return !onlyWithPhone || !c.phone.isEmpty(); });
            return out;
        });
    }
    void setAccessPrompt(AccessPrompt prompt) override { prompt_ = std::move(prompt); }
    std::optional<QString> setAccessAllowed(bool allowed) override {
        status = allowed ? ContactsAuthorization::authorized : ContactsAuthorization::denied;
        return std::nullopt;
    }

    QList<AppleContactCandidate> contacts;
    ContactsAuthorization status = ContactsAuthorization::authorized;
    QString folder = QStringLiteral("/contacts");

private:
    AccessPrompt prompt_;
};

} // namespace quillet::app
