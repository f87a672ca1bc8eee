#pragma once

#include "store/app_store.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// The settings screen's local copies of the settings, its status line and its actions. The
// copies are taken from the store when the store is set (the screen is made anew each time it is
// shown) and written back only by Save and Sync. Results of a test or sync come back to this
// object only, so a screen that was closed meanwhile drops them.
class SettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)

    // ---- Fields as typed ----
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(QString syncMode READ syncMode WRITE setSyncMode NOTIFY syncModeChanged)
    Q_PROPERTY(QString hostURL READ hostURL WRITE setHostURL NOTIFY hostURLChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(QString contactsFolder READ contactsFolder WRITE setContactsFolder NOTIFY contactsFolderChanged)
    Q_PROPERTY(bool contactsAccess READ contactsAccess WRITE setContactsAccess NOTIFY contactsAccessChanged)
    Q_PROPERTY(QString placeSearchURL READ placeSearchURL WRITE setPlaceSearchURL NOTIFY placeSearchURLChanged)

    // ---- Status line ----
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    Q_PROPERTY(bool statusOK READ statusOK NOTIFY statusChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY statusChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    // Where and why settings of the last Save or Sync did not reach storage, one line each; empty
    // when all were stored. A Save with a failure keeps the sheet open.
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    // A Save waits for the secret store to take the key.
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)

    // ---- Derived ----
    Q_PROPERTY(bool isClient READ isClient NOTIFY syncModeChanged)
    Q_PROPERTY(QString syncFooter READ syncFooter NOTIFY syncModeChanged)
    Q_PROPERTY(QString lastSeqText READ lastSeqText NOTIFY storageChanged)
    Q_PROPERTY(QString outboxText READ outboxText NOTIFY storageChanged)
    Q_PROPERTY(QString deviceIdText READ deviceIdText NOTIFY storeChanged)

public:
    static constexpr auto defaultUserName = "Ilvo";

    explicit SettingsViewModel(QObject* parent = nullptr);

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);

    QString userName() const { return userName_; }
    void setUserName(const QString& value);
    QString syncMode() const { return syncMode_; }
    void setSyncMode(const QString& value);
    QString hostURL() const { return hostURL_; }
    void setHostURL(const QString& value);
    QString apiKey() const { return apiKey_; }
    void setApiKey(const QString& value);
    QString contactsFolder() const { return contactsFolder_; }
    void setContactsFolder(const QString& value);
    bool contactsAccess() const { return contactsAccess_; }
    void setContactsAccess(bool value);
    QString placeSearchURL() const { return placeSearchURL_; }
    void setPlaceSearchURL(const QString& value);

    QString statusMessage() const { return statusMessage_; }
    bool statusOK() const { return statusOK_; }
    QColor statusColor() const;
    bool isBusy() const { return isBusy_; }
    QString saveError() const { return writeFailures_.join(QLatin1Char('\n')); }
    bool isSaving() const { return isSaving_; }

    bool isClient() const { return syncMode_ == QLatin1String("client"); }
    QString syncFooter() const;
    QString lastSeqText() const;
    QString outboxText() const;
    QString deviceIdText() const;

    // The first 13 characters and "…"; "…" alone for none.
    static QString shortDeviceId(const QString& deviceId);
    // A folder in the home folder as "~/...", as the field shows it.
    static QString displayedContactsFolder(const QString& folder);
    // The folder to store for the field's text: trimmed, "~" read as the home folder, blank as the
    // default (an empty setting would read the working folder).
    static QString resolvedContactsFolder(const QString& text);

    // Copies the field values into the store (trimmed; a blank name as the default) and reloads;
    // writes that fail show in saveError.
    Q_INVOKABLE void saveToStore();
    Q_INVOKABLE void runTestConnection();
    Q_INVOKABLE void runSyncNow();
    // The toolbar's Save: store, and once the key is stored too, toast, a sync when configured,
    // dismiss. A setting that could not be stored keeps the sheet, with saveError saying so.
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();
    // The folder picked in the folder dialog.
    Q_INVOKABLE void chooseFolder(const QUrl& folder);

signals:
    void storeChanged();
    void userNameChanged();
    void syncModeChanged();
    void hostURLChanged();
    void apiKeyChanged();
    void contactsFolderChanged();
    void contactsAccessChanged();
    void placeSearchURLChanged();
    void statusChanged();
    void isBusyChanged();
    void saveErrorChanged();
    void isSavingChanged();
    void storageChanged();
    void dismissRequested();
    // A save changed the contacts folder or the access: the cached contacts are stale.
    void contactsSettingsChanged();

private:
    void load();
    // False (and the status line says so) when the host field is blank.
    bool checkHost();
    void setStatus(bool ok, const QString& message);
    void setBusy(bool busy);
    void noteWriteFailure(const QString& failure);
    void clearWriteFailures();
    // The end of a Save, once the key's write answered.
    void finishSave();

    QPointer<AppStore> store_;
    QString userName_;
    QString syncMode_ = QStringLiteral("local");
    QString hostURL_;
    QString apiKey_;
    QString contactsFolder_;
    bool contactsAccess_ = false;
    // The access as loaded or last saved: an untouched switch leaves an unasked folder unasked.
    bool savedContactsAccess_ = false;
    QString placeSearchURL_;
    QString statusMessage_;
    bool statusOK_ = false;
    bool isBusy_ = false;
    QStringList writeFailures_;
    bool isSaving_ = false;
};

} // namespace quillet::app
