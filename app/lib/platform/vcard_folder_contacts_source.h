#pragma once

#include "platform/contacts_source.h"

#include <QObject>
#include <QThreadPool>

namespace quillet::app {

// The Linux address book: vCard files in the folder of the setting `quillet.contactsFolder`.
// Access is the user's one-time answer kept in `quillet.contactsAccess` ("granted", "denied";
// absent while not asked). Reading runs on a worker pool; futures finish on the thread that made
// the source (the main thread).
class VCardFolderContactsSource : public QObject, public ContactsSource {
    Q_OBJECT

public:
    static constexpr auto accessKey = "quillet.contactsAccess";

    explicit VCardFolderContactsSource(QObject* parent = nullptr);
    ~VCardFolderContactsSource() override;

    ContactsAuthorization authorizationStatus() const override;
    QFuture<bool> requestAccessIfNeeded() override;
    QFuture<QList<AppleContactCandidate>> fetchAllContacts(bool onlyWithPhone) override;
    void setAccessPrompt(AccessPrompt prompt) override { prompt_ = std::move(prompt); }
    void setAccessAllowed(bool allowed) override;

private:
    AccessPrompt prompt_;
    QThreadPool pool_;
};

} // namespace quillet::app
