#include "entry/store_opening.h"

#include <QDir>
#include <filesystem>
#include <quillet/database_error.h>

namespace quillet::app {

StoreOpening StoreOpening::open(AppServices services, const QString& appFolder) {
    StoreOpening opening;
    opening.databasePath = QDir(appFolder).filePath(QStringLiteral("quillet.db"));
    auto console = services.console;
    try {
        opening.store = std::make_unique<AppStore>(std::move(services), appFolder);
    } catch (const QuilletDatabaseError& error) {
        opening.errorMessage = QString::fromUtf8(error.what());
    } catch (const std::filesystem::filesystem_error& error) {
        opening.errorMessage = QString::fromUtf8(error.what());
    }
    if (!opening.store) console->error(QStringLiteral("database"), opening.errorMessage);
    return opening;
}

} // namespace quillet::app
