/*
 * Holds one question at a time between the store's request and the user's answer; a newer request
 * replaces the folder of one still open.
 */
#include "people/contacts_access_dialog_model.h"

namespace quillet::app {

ContactsAccessDialogModel::ContactsAccessDialogModel(QObject* parent) : QObject(parent) {}

void ContactsAccessDialogModel::setStore(AppStore* store) {
    if (store == store_) return;
    disconnect(asked_);
    store_ = store;
    if (store_) asked_ = connect(store_, &AppStore::contactsAccessRequested, this, &ContactsAccessDialogModel::ask);
    emit storeChanged();
}

QString ContactsAccessDialogModel::question() const {
    return QStringLiteral("Allow Quillet to read the contacts in %1?").arg(folder_);
}

void ContactsAccessDialogModel::ask(const QString& folder) {
    pending_ = true;
    folder_ = folder;
    emit questionChanged();
}

void ContactsAccessDialogModel::answer(bool allowed) {
    if (!pending_) return;
    // Cleared before the store hears the answer, so a question it asks in response is not wiped
    // out.
    pending_ = false;
    emit questionChanged();
    if (store_) store_->answerContactsAccess(allowed);
}

} // namespace quillet::app
