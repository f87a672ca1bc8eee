#pragma once

#include "platform/console_log.h"
#include "platform/contacts_folder_setting.h"
#include "platform/secret_store.h"

#include <QString>
#include <memory>

namespace quillet::app {

// The user's settings in QSettings (native format) and the API key in the secret store.
class StoreSettings {
public:
    static constexpr auto userNameKey = "quillet.userName";
    static constexpr auto hostURLKey = "quillet.hostURL";
    static constexpr auto syncModeKey = "quillet.syncMode";
    static constexpr auto legacyApiKeyKey = "quillet.apiKey";
    static constexpr auto contactsFolderKey = ContactsFolderSetting::key;
    static constexpr auto placeSearchURLKey = "quillet.placeSearchURL";
    // The entry name of the key in the secret store.
    static constexpr auto apiKeySecretName = "quillet.apiKey";

    struct Values {
        QString userName;
        QString hostURL;
        QString apiKey;
        QString syncMode;
        QString contactsFolder;
        QString placeSearchURL;
    };

    StoreSettings(std::shared_ptr<SecretStore> secrets, std::shared_ptr<ConsoleLog> console);

    // The first values, read in this order: name, host, key, then the mode, whose default depends
    // on the host just read. A key still found in the plain settings is moved into the secret
    // store and removed from the settings once that write succeeded.
    Values readAll();

    void writeUserName(const QString& value);
    void writeHostURL(const QString& value);
    void writeSyncMode(const QString& value);
    void writeContactsFolder(const QString& value);
    void writePlaceSearchURL(const QString& value);
    // A failed write logs one line; the caller keeps the value in memory.
    void writeApiKey(const QString& value);

    static QString defaultContactsFolder() { return ContactsFolderSetting::defaultFolder(); }
    static QString readContactsFolder() { return ContactsFolderSetting::read(); }
    static QString defaultPlaceSearchURL();

private:
    void moveLegacyApiKey(const QString& value);

    std::shared_ptr<SecretStore> secrets_;
    std::shared_ptr<ConsoleLog> console_;
};

} // namespace quillet::app
