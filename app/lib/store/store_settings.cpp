#include "store/store_settings.h"

#include "platform/settings_write_check.h"

#include <QSettings>

namespace quillet::app {

namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

} // namespace

StoreSettings::StoreSettings(std::shared_ptr<SecretStore> secrets, std::shared_ptr<ConsoleLog> console)
    : secrets_(std::move(secrets)), console_(std::move(console)) {}

QString StoreSettings::defaultPlaceSearchURL() { return QStringLiteral("https://nominatim.openstreetmap.org"); }

StoreSettings::Values StoreSettings::readAll() {
    QSettings settings;
    Values values;
    values.userName = settings.value(key(userNameKey), QStringLiteral("Ilvo")).toString();
    values.hostURL = settings.value(key(hostURLKey), QString()).toString();
    if (auto stored = secrets_->read(key(apiKeySecretName))) {
        values.apiKey = *stored;
    } else if (settings.contains(key(legacyApiKeyKey))) {
        values.apiKey = settings.value(key(legacyApiKeyKey)).toString();
        moveLegacyApiKey(values.apiKey);
    }
    if (settings.contains(key(syncModeKey)))
        values.syncMode = settings.value(key(syncModeKey)).toString();
    else
        values.syncMode = values.hostURL.isEmpty() ? QStringLiteral("local") : QStringLiteral("client");
    values.contactsFolder = readContactsFolder();
    values.placeSearchURL = settings.value(key(placeSearchURLKey), defaultPlaceSearchURL()).toString();
    return values;
}

void StoreSettings::moveLegacyApiKey(const QString& value) {
    // The plain copy goes only once the secret store holds the key; until then it stays the source.
    // The secret store may answer after this object is gone: nothing of it is used then.
    secrets_->write(key(apiKeySecretName), value, [console = console_](bool ok, const QString& error) {
        if (ok)
            removeLegacyApiKey(*console);
        else
            console->error(QStringLiteral("apiKey"), error);
    });
}

void StoreSettings::removeLegacyApiKey(ConsoleLog& console) {
    QSettings settings;
    if (!settings.contains(key(legacyApiKeyKey))) return;
    settings.remove(key(legacyApiKeyKey));
    if (const Failure failure = SettingsWriteCheck::sync(settings))
        console.error(QStringLiteral("settings"), *failure);
}

StoreSettings::Failure StoreSettings::write(const char* name, const QString& value) {
    QSettings settings;
    settings.setFallbacksEnabled(false);
    const QVariant previous = settings.value(key(name));
    settings.setValue(key(name), value);
    Failure failure = SettingsWriteCheck::sync(settings);
    if (failure) {
        console_->error(QStringLiteral("settings"), *failure);
        // The process's copy of the file holds what the file does, so no later write of another
        // setting carries a value the user was told was not stored. (A write that left the file
        // cut short has read the file back already.)
        if (settings.value(key(name)) != previous) {
            if (previous.isValid())
                settings.setValue(key(name), previous);
            else
                settings.remove(key(name));
        }
    }
    return failure;
}

StoreSettings::Failure StoreSettings::writeUserName(const QString& value) {
    return write(userNameKey, value);
}
StoreSettings::Failure StoreSettings::writeHostURL(const QString& value) {
    return write(hostURLKey, value);
}
StoreSettings::Failure StoreSettings::writeSyncMode(const QString& value) {
    return write(syncModeKey, value);
}
StoreSettings::Failure StoreSettings::writeContactsFolder(const QString& value) {
    return write(contactsFolderKey, value);
}
StoreSettings::Failure StoreSettings::writePlaceSearchURL(const QString& value) {
    return write(placeSearchURLKey, value);
}

void StoreSettings::writeApiKey(const QString& value, std::function<void(Failure)> done) {
    secrets_->write(key(apiKeySecretName), value,
                    [console = console_, done = std::move(done)](bool ok, const QString& error) {
                        Failure failure;
                        if (ok) {
                            // A plain copy left by a failed move is stale now.
                            removeLegacyApiKey(*console);
                        } else {
                            failure = QStringLiteral("Could not store the API key (%1)").arg(error);
                            console->error(QStringLiteral("apiKey"), error);
                        }
                        if (done) done(failure);
                    });
}

} // namespace quillet::app
