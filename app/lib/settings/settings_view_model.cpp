/*
 * Moves settings between the screen's fields and the store, and runs the connection test, the sync
 * and the save. Setting a store fills the fields and subscribes to its counters and write
 * failures. Sync and save both write the fields through saveToStore, which gathers failures as it
 * goes; the test uses the typed values without writing them. Test and sync share the busy flag and
 * the status line, while a save has its own flag and ends in finishSave, which reads the gathered
 * failures to decide whether the screen closes.
 */
#include "settings/settings_view_model.h"

#include "store/assign.h"
#include "store/future_watch.h"
#include "store/store_settings.h"
#include "theme/theme.h"

#include <QDir>
#include <quillet/text.h>

namespace quillet::app {

namespace {

QString trimmed(const QString& text) {
    return QString::fromStdString(text::trimWhitespaceAndNewlines(text.toStdString()));
}

// The mark leads the text: marked(true, "OK") gives "✓ OK".
QString marked(bool ok, const QString& message) {
    return (ok ? QStringLiteral("\u2713 ") : QStringLiteral("\u2715 ")) + message;
}

} // namespace

SettingsViewModel::SettingsViewModel(QObject* parent) : QObject(parent) {}

void SettingsViewModel::setStore(AppStore* store) {
    if (store_ == store) return;
    // Without this the former store's counters and write failures would still reach this screen.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_) {
        // storageChanged is the notify signal of both lastSeqText and outboxText, so either
        // counter refreshes both texts. Connecting to outboxPendingChanged also makes the store
        // bring a stale outbox count up to date, through its connectNotify.
        connect(store_, &AppStore::lastPulledSeqChanged, this, &SettingsViewModel::storageChanged);
        connect(store_, &AppStore::outboxPendingChanged, this, &SettingsViewModel::storageChanged);
        connect(store_, &AppStore::settingsWriteFailed, this, &SettingsViewModel::noteWriteFailure);
        load();
    }
    emit storeChanged();
    emit storageChanged();
}

void SettingsViewModel::load() {
    // Needs a store: setStore calls this only after its null check.
    setUserName(store_->userName());
    setSyncMode(store_->syncMode());
    setHostURL(store_->hostURL());
    setApiKey(store_->apiKey());
    setContactsFolder(displayedContactsFolder(store_->contactsFolder()));
    setPlaceSearchURL(store_->placeSearchURL());
    // The switch and its baseline start out equal, so saveToStore sees a change only once the user
    // has moved the switch.
    savedContactsAccess_ = store_->contactsSource().authorizationStatus() == ContactsAuthorization::authorized;
    setContactsAccess(savedContactsAccess_);
}

// ---- Fields --------------------------------------------------------------------------------------

void SettingsViewModel::setUserName(const QString& value) {
    // Fields hold the text exactly as typed. Trimming and the default name come in only at
    // saveToStore, so a space typed in the middle of a name is not taken away.
    assign(this, userName_, value, &SettingsViewModel::userNameChanged);
}
void SettingsViewModel::setSyncMode(const QString& value) {
    assign(this, syncMode_, value, &SettingsViewModel::syncModeChanged);
}
void SettingsViewModel::setHostURL(const QString& value) {
    assign(this, hostURL_, value, &SettingsViewModel::hostURLChanged);
}
void SettingsViewModel::setApiKey(const QString& value) {
    assign(this, apiKey_, value, &SettingsViewModel::apiKeyChanged);
}
void SettingsViewModel::setContactsFolder(const QString& value) {
    assign(this, contactsFolder_, value, &SettingsViewModel::contactsFolderChanged);
}
void SettingsViewModel::setContactsAccess(bool value) {
    assign(this, contactsAccess_, value, &SettingsViewModel::contactsAccessChanged);
}
void SettingsViewModel::setPlaceSearchURL(const QString& value) {
    assign(this, placeSearchURL_, value, &SettingsViewModel::placeSearchURLChanged);
}

void SettingsViewModel::chooseFolder(const QUrl& folder) {
    // A URL that is not a local file leaves the field as it was.
    if (folder.isLocalFile()) setContactsFolder(folder.toLocalFile());
}

// ---- Status and derived texts --------------------------------------------------------------------

QColor SettingsViewModel::statusColor() const {
    return statusOK_ ? themePalette().qlSuccess : themePalette().qlDanger;
}

void SettingsViewModel::setStatus(bool ok, const QString& message) {
    // One signal serves the message, the flag and the colour, so it goes out when either stored
    // value differs.
    if (ok == statusOK_ && message == statusMessage_) return;
    statusOK_ = ok;
    statusMessage_ = message;
    emit statusChanged();
}

void SettingsViewModel::setBusy(bool busy) { assign(this, isBusy_, busy, &SettingsViewModel::isBusyChanged); }

void SettingsViewModel::noteWriteFailure(const QString& failure) {
    // Every setting shares one file: its failure is said once.
    if (writeFailures_.contains(failure)) return;
    writeFailures_ << failure;
    emit saveErrorChanged();
}

void SettingsViewModel::clearWriteFailures() {
    // Run before a Save or Sync writes anything: a failure left from the last attempt would
    // otherwise keep finishSave from closing the sheet.
    if (writeFailures_.isEmpty()) return;
    writeFailures_.clear();
    emit saveErrorChanged();
}

QString SettingsViewModel::syncFooter() const {
    return isClient() ? QStringLiteral("Client connects directly to your Host PC over NetBird.")
                      : QStringLiteral("Local mode runs 100% offline on this device.");
}

QString SettingsViewModel::lastSeqText() const { return store_ ? QString::number(store_->lastPulledSeq()) : QString(); }

QString SettingsViewModel::outboxText() const { return store_ ? QString::number(store_->outboxPending()) : QString(); }

QString SettingsViewModel::deviceIdText() const { return shortDeviceId(store_ ? store_->deviceId() : QString()); }

QString SettingsViewModel::shortDeviceId(const QString& deviceId) {
    return deviceId.left(13) + QStringLiteral("\u2026");
}

QString SettingsViewModel::displayedContactsFolder(const QString& folder) {
    const QString home = QDir::homePath();
    // The slash belongs to the test: with the home "/home/ann", "/home/ann/Cards" becomes
    // "~/Cards", while "/home/ann2/Cards" stays whole. The home folder itself is shown in full.
    if (folder.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

QString SettingsViewModel::resolvedContactsFolder(const QString& text) {
    const QString folder = trimmed(text);
    if (folder.isEmpty()) return StoreSettings::defaultContactsFolder();
    if (folder == QLatin1String("~")) return QDir::homePath();
    // mid(1) drops the tilde and keeps the slash, the reverse of displayedContactsFolder. A text
    // such as "~bob/Cards" is not expanded.
    if (folder.startsWith(QLatin1String("~/"))) return QDir::homePath() + folder.mid(1);
    return folder;
}

// ---- Actions -------------------------------------------------------------------------------------

void SettingsViewModel::saveToStore() {
    if (!store_) return;
    const QString name = trimmed(userName_);
    store_->setUserName(name.isEmpty() ? QString::fromLatin1(defaultUserName) : name);
    store_->setSyncMode(syncMode_);
    store_->setHostURL(trimmed(hostURL_));
    store_->setApiKey(trimmed(apiKey_));

    const QString folder = resolvedContactsFolder(contactsFolder_);
    // Compared before the store is given the new folder; afterwards the two would be equal and no
    // change would be noticed.
    const bool folderChanged = folder != store_->contactsFolder();
    store_->setContactsFolder(folder);
    // Only a switch the user moved is written: an untouched one leaves an unasked folder unasked.
    const bool accessChanged = contactsAccess_ != savedContactsAccess_;
    if (accessChanged) {
        // The contacts source returns its failure directly instead of through settingsWriteFailed,
        // so it is noted here. The baseline moves only on success, so a switch that failed is
        // tried again at the next save.
        if (const auto failure = store_->contactsSource().setAccessAllowed(contactsAccess_))
            noteWriteFailure(*failure);
        else
            savedContactsAccess_ = contactsAccess_;
    }
    store_->setPlaceSearchURL(trimmed(placeSearchURL_));
    store_->reloadAll();
    if (folderChanged || accessChanged) emit contactsSettingsChanged();
}

bool SettingsViewModel::checkHost() {
    if (!trimmed(hostURL_).isEmpty()) return true;
    setStatus(false, QStringLiteral("Enter Host URL first."));
    return false;
}

void SettingsViewModel::runTestConnection() {
    // checkHost comes last because it writes to the status line: with no store or a run under way,
    // the line stays untouched.
    if (!store_ || isBusy_ || !checkHost()) return;
    setBusy(true);
    // Passing the present statusOK_ keeps the colour of the last result until the new one is in.
    setStatus(statusOK_, QStringLiteral("Testing..."));
    // The values on screen, saved or not; an empty key stays a text (null would mean the stored one).
    const QString url = trimmed(hostURL_);
    const QString key = trimmed(apiKey_);
    FutureWatch::whenFinished(
        store_->testConnection(QVariant(url), QVariant(key.isNull() ? QStringLiteral("") : key)), this,
        [this](const QFuture<HealthCheckResult>& future) {
            const auto result = FutureWatch::resultOf(future);
            setBusy(false);
            const bool ok = result && result->ok;
            // Without a result the run counts as failed and the line shows the cross with no text.
            setStatus(ok, marked(ok, result ? QString::fromStdString(result->message) : QString()));
        });
}

void SettingsViewModel::runSyncNow() {
    if (!store_ || isBusy_ || !checkHost()) return;
    // The order matters: the list is emptied before saveToStore adds to it, and the fields are
    // stored before the sync starts, so it runs with what is on screen.
    clearWriteFailures();
    saveToStore();
    setBusy(true);
    setStatus(statusOK_, QStringLiteral("Syncing..."));
    FutureWatch::whenFinished(store_->syncNow(false), this, [this](const QFuture<SyncResult>& future) {
        const auto result = FutureWatch::resultOf(future);
        setBusy(false);
        const bool ok = result && result->ok;
        setStatus(ok, marked(ok, result ? QString::fromStdString(result->statusText) : QString()));
    });
}

void SettingsViewModel::save() {
    if (!store_) {
        emit dismissRequested();
        return;
    }
    // A second Save while the key's write is pending does nothing.
    if (isSaving_) return;
    clearWriteFailures();
    assign(this, isSaving_, true, &SettingsViewModel::isSavingChanged);
    saveToStore();
    // The Secret Service may answer later; "Settings saved" waits for it.
    const QFuture<void> keyWrite = store_->apiKeyWrite();
    if (keyWrite.isFinished())
        finishSave();
    else
        FutureWatch::whenFinished(keyWrite, this, [this](const QFuture<void>&) { finishSave(); });
}

void SettingsViewModel::finishSave() {
    // Lowered ahead of the early return, so after a failure the user can press Save again.
    assign(this, isSaving_, false, &SettingsViewModel::isSavingChanged);
    // Not stored: the sheet stays with the values typed and says where and why.
    if (!writeFailures_.isEmpty() || !store_) return;
    store_->showToast(QStringLiteral("Settings saved"), std::nullopt, false, std::nullopt);
    // The run's result is not shown here; the store's status text carries it.
    if (store_->isSyncConfigured()) store_->syncNow(false);
    emit dismissRequested();
}

void SettingsViewModel::cancel() { emit dismissRequested(); }

} // namespace quillet::app
