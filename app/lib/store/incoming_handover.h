#pragma once

#include "platform/apple_contact_candidate.h"
#include "store/incoming_shared_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <quillet/enums.h>
#include <quillet/item.h>

namespace quillet::app {

class AppStore;

// Contacts and files that reach the app from outside: the share helper's hand-over file, the
// "quillet://import-contacts" URL, files opened with the app and contact files picked on the people
// screen. Each becomes the store's incomingContactsImport or incomingSharedFile; the incoming-file
// sheet's two actions live here too. Main thread only.
class IncomingHandover {
public:
    explicit IncomingHandover(AppStore& store) : store_(store) {}

    // Offers the share helper's contacts, unless an import is still waiting for its sheet. Never
    // toasts. A hand-over with contacts stays on disk until their import is closed; one without is
    // removed at once.
    void checkSharedContactsFromExtension();
    // A contact URL, or a file opened with the app. Other URLs are ignored. The opened file is the
    // user's own and is never deleted. Only regular files are read; a vCard file is parsed off the
    // main thread and becomes its hand-over (contacts, else the file) when the parse is done.
    void handleIncomingURL(const QUrl& url);
    // The contacts of a picked file; none (after the toast "Failed to read contact file") when the
    // file cannot be read, an empty list when it holds no contacts.
    std::optional<QList<AppleContactCandidate>> parseContactsFile(const QUrl& url);
    // Attaches the file and appends its token to the item's body as stored now, both or neither.
    // None when that failed or the item was deleted meanwhile; the hand-over then stays.
    std::optional<Item> attachIncomingFile(const IncomingSharedFile& file, const Item& item);
    // A new task (dated today) or note holding the file, stored with it or not at all. None when
    // it could not be stored (the hand-over then stays) or read back.
    std::optional<Item> createItemWithIncomingFile(const IncomingSharedFile& file, const QString& title,
                                                   ItemKind kind);

private:
    QList<AppleContactCandidate> parseContacts(const QByteArray& data, const QString& ext) const;
    void handleContactURL(const QUrl& url);
    void handleFile(const QString& path);
    void setContactsImport(const QString& sourceTitle, QList<AppleContactCandidate> candidates);
    void toast(const QString& message);
    QString newId() const;
    std::optional<Item> readItem(const std::string& id);

    AppStore& store_;
};

} // namespace quillet::app
