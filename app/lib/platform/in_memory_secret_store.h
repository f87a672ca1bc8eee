#pragma once

#include "platform/secret_store.h"

#include <QHash>
#include <QList>
#include <utility>

namespace quillet::app {

// Test double: secrets in a map; `failWrites` makes every write report failure; `holdWrites` keeps
// each answer until answerHeldWrites(), as the Secret Service answers later over D-Bus.
class InMemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override {
        if (auto it = secrets.find(key); it != secrets.end()) return *it;
        return std::nullopt;
    }
    void write(const QString& key, const QString& value, WriteDone done) override {
        ++writeCount;
        auto answer = [this, key, value, done = std::move(done)] {
            if (failWrites) {
                if (done) done(false, QStringLiteral("secret store unavailable"));
                return;
            }
            secrets.insert(key, value);
            if (done) done(true, {});
        };
        if (holdWrites)
            held_ << std::move(answer);
        else
            answer();
    }
    void answerHeldWrites() {
        const QList<std::function<void()>> held = std::exchange(held_, {});
        for (const auto& answer : held)
            answer();
    }

    QHash<QString, QString> secrets;
    bool failWrites = false;
    bool holdWrites = false;
    int writeCount = 0;

private:
    QList<std::function<void()>> held_;
};

} // namespace quillet::app
