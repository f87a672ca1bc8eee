#pragma once

#include "platform/console_log.h"
#include "platform/contacts_folder_setting.h"
#include "platform/secret_store.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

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

    // Each write is checked: none when it reached the settings file, else why not ("Could not
    // write <file> (<reason>)"), also logged as one "[Quillet settings error] " line; the setting
    // then keeps its stored value, also in this process's copy of the file.
    using Failure = std::optional<QString>;
    Failure writeUserName(const QString& value);
    Failure writeHostURL(const QString& value);
    Failure writeSyncMode(const QString& value);
    Failure writeContactsFolder(const QString& value);
    Failure writePlaceSearchURL(const QString& value);
    // The secret store may answer later; `done` gets the failure (logged as one "[Quillet apiKey
    // error] " line) or none once it did.
    void writeApiKey(const QString& value, std::function<void(Failure)> done = {});

    static QString defaultContactsFolder() { return ContactsFolderSetting::defaultFolder(); }
    static QString readContactsFolder() { return ContactsFolderSetting::read(); }
    static QString defaultPlaceSearchURL();

private:
    void moveLegacyApiKey(const QString& value);
    Failure write(const char* name, const QString& value);
    // Takes the plain copy of the key out of the settings file.
    static void removeLegacyApiKey(ConsoleLog& console);

    std::shared_ptr<SecretStore> secrets_;
    std::shared_ptr<ConsoleLog> console_;
};

} // namespace quillet::app
