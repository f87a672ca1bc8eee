#include "app_entry.h"
#include "platform/app_services.h"
#include "platform/desktop_url_opener.h"
#include "platform/file_handover_reader.h"
#include "platform/keychain_secret_store.h"
#include "platform/qt_scheduler.h"
#include "platform/stderr_console_log.h"
#include "platform/system_clipboard.h"
#include "store/app_store.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet::app;

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quillet"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quillet"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillet"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const QString appFolder = AppStore::defaultAppFolder();
    AppServices services;
    services.clock = quillet::Clock::system();
    services.secretStore =
        std::make_shared<KeychainSecretStore>(QStringLiteral("Quillet"), QDir(appFolder).filePath("secrets.json"));
    services.clipboard = std::make_shared<SystemClipboard>();
    services.haptics = std::make_shared<NoHaptics>();
    services.urlOpener = std::make_shared<DesktopUrlOpener>();
    services.scheduler = std::make_shared<QtScheduler>();
    services.handoverReader = std::make_shared<FileHandoverReader>(FileHandoverReader::defaultPath(), services.clock);
    services.console = std::make_shared<StderrConsoleLog>();

    std::unique_ptr<AppStore> store = std::make_unique<AppStore>(services, appFolder);

    QQmlApplicationEngine engine;
    AppStore::attachTo(engine, *store);
    engine.load(mainQmlUrl());
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}
