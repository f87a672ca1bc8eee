#include "store/store_files.h"

#include "store/list_loader.h"
#include "store/private_folder.h"

#include <QDir>
#include <exception>
#include <quillet/repository.h>

namespace quillet::app {

StoreFiles StoreFiles::open(const AppServices& services, const QString& appFolder) {
    // A folder that cannot be made shows up as a database that cannot be opened. Both folders are
    // the user's alone, also when an earlier start (or a download that made the cache) left them
    // open to others; the cache itself is made with the first attachment.
    PrivateFolder::ensure(appFolder);
    PrivateFolder::tighten(attachmentsCacheDir(appFolder));
    StoreFiles files;
    files.db = std::make_shared<QuilletDatabase>(databasePath(appFolder).toStdString(), services.clock);
    try {
        QuilletRepository repo(files.db, services.clock);
        files.firstLists = ListLoader::read(repo, ListState{}, ListLoader::localToday(services.clock));
    } catch (const QuilletDatabaseError& error) {
        // A damaged file is not opened at all; anything else the store's own first reload reads
        // again and reports.
        if (error.fileDamaged()) throw;
    } catch (const std::exception&) {
    }
    return files;
}

QString StoreFiles::databasePath(const QString& appFolder) {
    return QDir(appFolder).filePath(QStringLiteral("quillet.db"));
}

QString StoreFiles::attachmentsCacheDir(const QString& appFolder) {
    return QDir(appFolder).filePath(QStringLiteral("attachments_cache"));
}

} // namespace quillet::app
