// The composition root: one instance per user, the platform services, the store and the window.
#include "entry/app_entry.h"
#include "entry/app_lifecycle.h"
#include "entry/database_error_window.h"
#include "entry/launch_arguments.h"
#include "entry/quit_signals.h"
#include "entry/single_instance.h"
#include "entry/window_close_guard.h"
#include "entry/store_opening.h"
#include "entry/window_geometry.h"
#include "platform/desktop_url_opener.h"
#include "platform/file_handover_reader.h"
#include "platform/keychain_secret_store.h"
#include "platform/nominatim_place_search.h"
#include "platform/qt_camera_service.h"
#include "platform/qt_position_source.h"
#include "platform/qt_scheduler.h"
#include "platform/stderr_console_log.h"
#include "platform/system_clipboard.h"
#include "platform/system_zone_clock.h"
#include "store/editor_drafts.h"

#include <QDir>
#include <QPointer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <functional>
#include <utility>

Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet::app;

namespace {

// `store` is filled in once the store is open; the place search reads its server setting per request.
AppServices desktopServices(const QString& appFolder, std::shared_ptr<QPointer<AppStore>> store) {
    AppServices services;
    services.clock = SystemZoneClock::make();
    services.secretStore =
        std::make_shared<KeychainSecretStore>(QStringLiteral("Quillet"), QDir(appFolder).filePath("secrets.json"));
    services.clipboard = std::make_shared<SystemClipboard>();
    services.haptics = std::make_shared<NoHaptics>();
    services.urlOpener = std::make_shared<DesktopUrlOpener>();
    services.scheduler = std::make_shared<QtScheduler>();
    services.handoverReader = std::make_shared<FileHandoverReader>(FileHandoverReader::defaultPath(), services.clock);
    services.console = std::make_shared<StderrConsoleLog>();
    services.placeSearch = std::make_shared<NominatimPlaceSearch>(
        services.scheduler, [store] { return *store ? (*store)->placeSearchURL() : QString(); });
    services.positionSource = std::make_shared<QtPositionSource>();
    services.camera = std::make_shared<QtCameraService>();
    // A full disk under the app folder still leaves typed text on a disk, where one has room.
    services.spareDraftBase = EditorDrafts::defaultSpareBase();
    return services;
}

// Runs the event loop, which logout, shutdown and kill end through `quit` (by default as Ctrl+Q
// does) while `context` lives. Their requests are delivered only from here on: a quit asked for
// before the loop runs would be lost.
int runUntilQuit(QuitSignals& quitSignals, QObject* context,
                 const std::function<void()>& quit = &QCoreApplication::quit) {
    const QMetaObject::Connection connection = QObject::connect(&quitSignals, &QuitSignals::received, context, quit);
    quitSignals.listen();
    const int code = QGuiApplication::exec();
    QObject::disconnect(connection);
    return code;
}

// Names the file and the reason; the app cannot run without its database, so this ends in 1, or in
// DatabaseErrorWindow::restartExitCode once a recovered file took the damaged one's place.
int showDatabaseError(const StoreOpening& opening, SingleInstance& instance, QuitSignals& quitSignals) {
    DatabaseErrorWindow errorWindow;
    // A later start finds this window, not a second one.
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &errorWindow,
                     &DatabaseErrorWindow::bringForward);
    if (!errorWindow.show(opening.databasePath, opening.errorMessage, opening.damaged)) return 1;
    return runUntilQuit(quitSignals, &errorWindow) == DatabaseErrorWindow::restartExitCode
               ? DatabaseErrorWindow::restartExitCode
               : 1;
}

// The app on its database, from the opening to the quit; DatabaseErrorWindow::restartExitCode when
// it is to start again on a recovered file. `arguments` are emptied once the window took them.
int runApp(QGuiApplication& app, const QString& appFolder, SingleInstance& instance, QuitSignals& quitSignals,
           QStringList& arguments) {
    auto storeSlot = std::make_shared<QPointer<AppStore>>();
    StoreOpening opening; // outlives the engine and every object it makes
    QQmlApplicationEngine engine;
    // The window's QML compiles while the database opens and its first lists are read on a
    // thread of their own; the load below then only makes the objects.
    std::unique_ptr<QQmlComponent> compiled;
    opening = StoreOpening::open(desktopServices(appFolder, storeSlot), appFolder,
                                 [&] { compiled = std::make_unique<QQmlComponent>(&engine, mainQmlUrl()); });
    if (!opening.store) return showDatabaseError(opening, instance, quitSignals);
    AppStore& store = *opening.store;
    *storeSlot = &store;

    AppStore::attachTo(engine, store);
    // A file SQLite finds damaged while the app runs takes the window, as one that cannot be opened.
    DatabaseErrorWindow errorWindow;
    AppLifecycle lifecycle(store);
    // A start during the quit (which waits for sync work) becomes the next instance; a start again
    // on a recovered file stays this one.
    QObject::connect(&lifecycle, &AppLifecycle::quitting, &instance, [&] {
        if (!errorWindow.restarting()) instance.close();
    });
    QObject::connect(&lifecycle, &AppLifecycle::saveOpenEditors, &store, &AppStore::saveOpenEditors);
    lifecycle.attach(app);
    engine.load(mainQmlUrl());
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) return 1;
    QSettings settings;
    WindowGeometry geometry(window, settings, *store.services().console);
    // Ctrl+Q, the close button and the desktop's quit are held once over typed text kept nowhere.
    // Made after the geometry's watch, it sees a close first: a held one saves nothing.
    WindowCloseGuard closeGuard(store.quitGuard(), *window, &QCoreApplication::quit);
    // A file found damaged while the app runs takes the window; that close is no quit to hold
    // (connected first, it comes before the window goes).
    QObject::connect(&store, &AppStore::databaseDamaged, &closeGuard, &WindowCloseGuard::standDown);
    errorWindow.replaceOnDamage(store, window);
    // The start-up lists read only some of the pages; the rest are checked once the window is up,
    // or after a while for a window that is never drawn (mapped on another workspace).
    QObject::connect(window, &QQuickWindow::frameSwapped, &store, &AppStore::checkDatabase,
                     Qt::SingleShotConnection);
    QTimer::singleShot(5000, &store, &AppStore::checkDatabase);
    lifecycle.setStartUrls(LaunchArguments::toUrls(std::exchange(arguments, {})));
    lifecycle.watchWindow(window);
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &lifecycle,
                     [&](const QStringList& handedOff) {
                         // Once the file was found damaged, the error window stands in for the app and
                         // nothing opens.
                         if (errorWindow.bringForward()) return;
                         if (window) {
                             window->show();
                             window->raise();
                             window->requestActivate();
                         }
                         lifecycle.handleUrls(LaunchArguments::toUrls(handedOff));
                     });
    // Logout, shutdown and kill wait for nobody.
    const int code = runUntilQuit(quitSignals, &closeGuard, [&closeGuard] { closeGuard.quitWithoutUser(); });
    // However the error window was left (Quit, its close button, a signal), the app did not run,
    // unless it is to start again on the recovered file.
    if (code == DatabaseErrorWindow::restartExitCode) return code;
    return errorWindow.window() ? 1 : code;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    // Logout, shutdown and kill run the quit path below (open editors saved, the database closed).
    QuitSignals quitSignals;
    QGuiApplication::setApplicationName(QStringLiteral("Quillet"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quillet"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillet"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const QStringList arguments = LaunchArguments::forHandOff(app.arguments().mid(1), QDir::currentPath());
    SingleInstance instance(SingleInstance::defaultServerName());
    switch (instance.start(arguments)) {
    case SingleInstance::Start::handedOff:
        return 0;
    case SingleInstance::Start::busy:
        // A second instance on the same database would overwrite the first one's edits.
        StderrConsoleLog().error(QStringLiteral("instance"), instance.errorString());
        return 1;
    case SingleInstance::Start::alone:
        StderrConsoleLog().error(QStringLiteral("instance"), instance.errorString());
        break;
    case SingleInstance::Start::listening:
        break;
    }

    const QString appFolder = AppStore::defaultAppFolder();
    // Each run is the app from its opening to its quit; a recovered file put in place of a damaged
    // one starts the next, in this process, once the last one let go of every file.
    QStringList pending = arguments;
    for (;;) {
        const int code = runApp(app, appFolder, instance, quitSignals, pending);
        if (code != DatabaseErrorWindow::restartExitCode) return code;
    }
}
