#pragma once

#include "platform/secret_store.h"

#include <QHash>

namespace quillet::app {

// Test double: secrets in a map; `failWrites` makes every write report failure.
class InMemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override {
        if (auto it = secrets.find(key); it != secrets.end()) return *it;
        return std::nullopt;
    }
    void write(const QString& key, const QString& value, WriteDone done) override {
        ++writeCount;
        if (failWrites) {
            if (done) done(false, QStringLiteral("secret store unavailable"));
            return;
        }
        secrets.insert(key, value);
        if (done) done(true, {});
    }

    QHash<QString, QString> secrets;
    bool failWrites = false;
    int writeCount = 0;
};

} // namespace quillet::app
