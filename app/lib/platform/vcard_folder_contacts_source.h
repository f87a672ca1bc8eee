#pragma once

#include "platform/console_log.h"
#include "platform/contacts_source.h"

#include <QObject>
#include <QThreadPool>
#include <memory>
#include <optional>

namespace quillet::app {

// The Linux address book: vCard files in the folder of the setting `quillet.contactsFolder`.
// Access is the user's one-time answer kept in `quillet.contactsAccess` ("granted", "denied";
// absent while not asked). Reading runs on a worker pool; futures finish on the thread that made
// the source (the main thread).
class VCardFolderContactsSource : public QObject, public ContactsSource {
    Q_OBJECT

public:
    static constexpr auto accessKey = "quillet.contactsAccess";

    // A failed write of the answer is logged on `console`.
    explicit VCardFolderContactsSource(std::shared_ptr<ConsoleLog> console, QObject* parent = nullptr);
    ~VCardFolderContactsSource() override;

    ContactsAuthorization authorizationStatus() const override;
    QFuture<bool> requestAccessIfNeeded() override;
    QFuture<QList<AppleContactCandidate>> fetchAllContacts(bool onlyWithPhone) override;
    void setAccessPrompt(AccessPrompt prompt) override { prompt_ = std::move(prompt); }
    std::optional<QString> setAccessAllowed(bool allowed) override;

private:
    // Keeps the answer; none when stored, else why not, logged.
    std::optional<QString> storeAnswer(bool allowed);

    std::shared_ptr<ConsoleLog> console_;
    // The last answer when the settings file did not take it; it holds until the app quits.
    std::optional<bool> unstoredAnswer_;
    AccessPrompt prompt_;
    QThreadPool pool_;
};

} // namespace quillet::app
