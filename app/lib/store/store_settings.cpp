#include "store/store_settings.h"

#include <QSettings>

namespace quillet::app {

namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

void writeSetting(const char* name, const QString& value) {
    QSettings settings;
    settings.setValue(key(name), value);
}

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
    secrets_->write(key(apiKeySecretName), value, [console = console_](bool ok, const QString& error) {
        if (ok) {
            QSettings settings;
            settings.remove(key(legacyApiKeyKey));
        } else {
            console->error(QStringLiteral("apiKey"), error);
        }
    });
}

void StoreSettings::writeUserName(const QString& value) { writeSetting(userNameKey, value); }
void StoreSettings::writeHostURL(const QString& value) { writeSetting(hostURLKey, value); }
void StoreSettings::writeSyncMode(const QString& value) { writeSetting(syncModeKey, value); }
void StoreSettings::writeContactsFolder(const QString& value) { writeSetting(contactsFolderKey, value); }
void StoreSettings::writePlaceSearchURL(const QString& value) { writeSetting(placeSearchURLKey, value); }

void StoreSettings::writeApiKey(const QString& value) {
    secrets_->write(key(apiKeySecretName), value, [console = console_](bool ok, const QString& error) {
        if (!ok) {
            console->error(QStringLiteral("apiKey"), error);
            return;
        }
        // A plain copy left by a failed move is stale now.
        QSettings settings;
        settings.remove(key(legacyApiKeyKey));
    });
}

} // namespace quillet::app
