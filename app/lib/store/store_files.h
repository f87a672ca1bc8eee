#pragma once

#include "platform/app_services.h"
#include "store/list_snapshot.h"

#include <QString>
#include <memory>
#include <optional>
#include <quillet/database.h>

namespace quillet::app {

// The store's folders made, its database opened and migrated and the first lists read: the slow
// part of opening the store, which may run on any thread (the composition root runs it while the
// window's QML compiles).
struct StoreFiles {
    std::shared_ptr<QuilletDatabase> db;
    // None when reading them failed: the store then reads them again and reports the failure.
    std::optional<ListSnapshot> firstLists;

    // Throws QuilletDatabaseError or std::filesystem::filesystem_error when the database cannot be
    // opened, and the QuilletDatabaseError of a file SQLite found damaged while the first lists
    // were read; nothing is deleted or overwritten then.
    static StoreFiles open(const AppServices& services, const QString& appFolder);
    static QString databasePath(const QString& appFolder);
    static QString attachmentsCacheDir(const QString& appFolder);
};

} // namespace quillet::app
