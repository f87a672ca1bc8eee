/*
 * Keeps the user's answer about contacts access in the settings and reads the contacts folder only
 * when that answer is yes. fetchAllContacts() goes through requestAccessIfNeeded(), which prompts
 * only while no answer is known, and then reads on a pool thread. Continuations take `this` as
 * context, so they run on this object's thread, which needs a running event loop.
 */
#include "platform/vcard_folder_contacts_source.h"

#include "platform/contacts_folder_setting.h"
#include "platform/settings_write_check.h"
#include "platform/vcard_folder_reader.h"

#include <QPromise>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace quillet::app {

namespace {
const QString granted = QStringLiteral("granted");
const QString denied = QStringLiteral("denied");
} // namespace

VCardFolderContactsSource::VCardFolderContactsSource(std::shared_ptr<ConsoleLog> console, QObject* parent)
    : QObject(parent), console_(std::move(console)) {
    // One thread, so overlapping fetches read the folder one after another.
    pool_.setMaxThreadCount(1);
}

VCardFolderContactsSource::~VCardFolderContactsSource() {
    // A read still running is waited for, so destruction can block for as long as that read takes.
    pool_.waitForDone();
}

ContactsAuthorization VCardFolderContactsSource::authorizationStatus() const {
    // An answer that could not be stored outranks the file: after a failed write of "denied", a
    // "granted" still on disk no longer counts.
    if (unstoredAnswer_)
        return *unstoredAnswer_ ? ContactsAuthorization::authorized : ContactsAuthorization::denied;
    const QSettings settings;
    const QString key = QLatin1String(accessKey);
    if (!settings.contains(key)) return ContactsAuthorization::notDetermined;
    // Any stored value other than "granted" counts as a refusal, so an unexpected one does not
    // bring the prompt back.
    return settings.value(key).toString() == granted ? ContactsAuthorization::authorized
                                                     : ContactsAuthorization::denied;
}

QFuture<bool> VCardFolderContactsSource::requestAccessIfNeeded() {
    switch (authorizationStatus()) {
    case ContactsAuthorization::authorized:
        return QtFuture::makeReadyFuture(true);
    case ContactsAuthorization::denied:
        return QtFuture::makeReadyFuture(false);
    case ContactsAuthorization::notDetermined:
        break;
    }
    // Without a prompt the result is false but nothing is stored, so a later call can still ask
    // once a prompt is set.
    if (!prompt_) return QtFuture::makeReadyFuture(false);
    return prompt_(ContactsFolderSetting::read()).then(this, [this](bool allowed) {
        // Not kept on disk, the answer still holds while the app runs; the next start asks again.
        storeAnswer(allowed);
        return allowed;
    });
}

std::optional<QString> VCardFolderContactsSource::setAccessAllowed(bool allowed) {
    return storeAnswer(allowed);
}

std::optional<QString> VCardFolderContactsSource::storeAnswer(bool allowed) {
    QSettings settings;
    settings.setValue(QLatin1String(accessKey), allowed ? granted : denied);
    std::optional<QString> failure = SettingsWriteCheck::sync(settings);
    // A failed write leaves the settings as they were; the answer is the user's all the same.
    unstoredAnswer_ = failure ? std::optional<bool>(allowed) : std::nullopt;
    if (failure) console_->error(QStringLiteral("contactsAccess"), *failure);
    return failure;
}

QFuture<QList<AppleContactCandidate>> VCardFolderContactsSource::fetchAllContacts(bool onlyWithPhone) {
    // Shared because a QPromise cannot be copied, while `finish` is copied into the continuations
    // that complete it.
    auto promise = std::make_shared<QPromise<QList<AppleContactCandidate>>>();
    QFuture<QList<AppleContactCandidate>> result = promise->future();
    promise->start();
    const auto finish = [promise](const QList<AppleContactCandidate>& list) {
        promise->addResult(list);
        promise->finish();
    };
    requestAccessIfNeeded().then(this, [this, onlyWithPhone, finish](bool allowed) {
        if (!allowed) {
            // A refusal ends as an empty list, the same as a folder without contacts;
            // authorizationStatus() tells the two apart.
            finish({});
            return;
        }
        // The folder setting is read here, before the job starts, so the worker gets a plain value
        // and touches no member of this object.
        QtConcurrent::run(&pool_, &VCardFolderReader::read, ContactsFolderSetting::read(),
                          onlyWithPhone)
            .then(this, finish);
    });
    return result;
}

} // namespace quillet::app
