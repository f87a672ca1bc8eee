#include "entry/store_opening.h"

#include "entry/database_error_window.h"
#include "entry/database_recovery_model.h"
#include "store/store_files.h"

#include <QDir>
#include <filesystem>
#include <future>
#include <quillet/database_error.h>
#include <quillet/database_recovery.h>

namespace quillet::app {

namespace {

StoreOpening openWith(AppServices services, const QString& appFolder, std::launch policy,
                      const std::function<void()>& meanwhile) {
    StoreOpening opening;
    opening.databasePath = StoreFiles::databasePath(appFolder);
    auto console = services.console;
    // A recovery killed midway left its work folder, as large as the file; a finished recovered
    // file stays, the user may still want it.
    const std::string recoveredPath = DatabaseRecoveryModel::recoveredPathFor(opening.databasePath).toStdString();
    // Waited for on every path, `meanwhile` throwing included (the future's destructor joins).
    std::future<StoreFiles> files = std::async(policy, [&services, &appFolder, &recoveredPath] {
        DatabaseRecovery::removeLeftWork(recoveredPath);
        return StoreFiles::open(services, appFolder);
    });
    meanwhile();
    try {
        // The files first: their thread reads `services` until then.
        StoreFiles opened = files.get();
        auto store = std::make_unique<AppStore>(std::move(services), appFolder, std::move(opened));
        // The store's own first reload may be what found the damage.
        if (store->db().isDamaged())
            throw QuilletDatabaseError::executeFailed(store->db().damageMessage(),
                                                         QuilletDatabaseError::Cause::fileDamaged);
        opening.store = std::move(store);
    } catch (const QuilletDatabaseError& error) {
        opening.errorMessage = QString::fromUtf8(error.what());
        opening.damaged = error.fileDamaged();
        opening.diskFull = error.diskFull();
    } catch (const std::filesystem::filesystem_error& error) {
        opening.errorMessage = QString::fromUtf8(error.what());
        // The folder could not be made for want of room.
        opening.diskFull = error.code() == std::errc::no_space_on_device;
    }
    // SQLite's own words for a full disk are only "disk I/O error".
    if (opening.diskFull)
        opening.errorMessage =
            DatabaseErrorWindow::diskFullMessage(opening.databasePath, opening.errorMessage);
    if (!opening.store) console->error(QStringLiteral("database"), opening.errorMessage);
    return opening;
}

} // namespace

StoreOpening StoreOpening::open(AppServices services, const QString& appFolder) {
    return openWith(std::move(services), appFolder, std::launch::deferred, [] {});
}

StoreOpening StoreOpening::open(AppServices services, const QString& appFolder,
                                const std::function<void()>& meanwhile) {
    return openWith(std::move(services), appFolder, std::launch::async, meanwhile);
}

} // namespace quillet::app
