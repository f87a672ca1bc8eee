#pragma once

#include "platform/secret_store.h"

#include <QString>

namespace quillet::app {

// The desktop's Secret Service through qtkeychain. Where no Secret Service answers, the secret goes
// to a file readable by the user alone (0600) in the app folder instead.
class KeychainSecretStore : public SecretStore {
public:
    KeychainSecretStore(QString service, QString fallbackFilePath);

    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value, WriteDone done) override;

private:
    std::optional<QString> readFallback(const QString& key) const;
    bool writeFallback(const QString& key, const QString& value, QString* error) const;

    QString service_;
    QString fallbackFilePath_;
};

} // namespace quillet::app
