#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace quillet::app {

// Where the API key lives: never in the plain settings file.
class SecretStore {
public:
    using WriteDone = std::function<void(bool ok, const QString& error)>;

    virtual ~SecretStore() = default;
    // The stored secret; absent when none is stored or the store cannot be read.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Stores the secret; `done` runs once, possibly before write() returns.
    virtual void write(const QString& key, const QString& value, WriteDone done) = 0;
};

} // namespace quillet::app
