#pragma once

#include "platform/app_services.h"
#include "store/app_store.h"

#include <QString>
#include <functional>
#include <memory>

namespace quillet::app {

// The store, or why its database could not be opened.
struct StoreOpening {
    std::unique_ptr<AppStore> store;
    QString databasePath;
    QString errorMessage; // "" when the store is there
    // SQLite found the file damaged (corrupt, or not a database).
    bool damaged = false;
    // No room was left to write on the disk that holds the file; the message then says so and
    // what to do.
    bool diskFull = false;

    // Builds the store in `appFolder`, first removing the work folder a recovery killed midway left
    // there. A database that cannot be opened, or that SQLite finds damaged while the first lists
    // are read, logs one line "[Quillet database error] <message>" and gives no store; nothing of
    // the database is removed or written.
    static StoreOpening open(AppServices services, const QString& appFolder);
    // The same, with the files opened on a thread of their own while `meanwhile` runs on this
    // one (the window's QML compiling); the store itself is made here after both.
    static StoreOpening open(AppServices services, const QString& appFolder, const std::function<void()>& meanwhile);
};

} // namespace quillet::app
