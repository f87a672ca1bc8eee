#include "entry/app_lifecycle.h"

#include "store/scene_actions.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QWindow>

namespace quillet::app {

AppLifecycle::AppLifecycle(SceneActions& actions, QObject* parent) : QObject(parent), actions_(actions) {}

void AppLifecycle::attach(QGuiApplication& app) {
    connect(&app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::handleStateChange);
    connect(&app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::quit);
#ifndef QT_NO_SESSIONMANAGER
    // The session manager asks before a logout or a saved session: open editors save at once. The
    // app goes on, as Qt asks (the logout may be cancelled); its end comes as a quit.
    connect(&app, &QGuiApplication::commitDataRequest, this, &AppLifecycle::saveOpenEditors);
    connect(&app, &QGuiApplication::saveStateRequest, this, &AppLifecycle::saveOpenEditors);
#endif
}

void AppLifecycle::watchWindow(QWindow* window) {
    if (!window) return;
    if (window->isExposed())
        handleFirstExpose();
    else
        window->installEventFilter(this);
}

void AppLifecycle::setStartUrls(QList<QUrl> urls) {
    pendingUrls_ = std::move(urls);
    if (exposed_) handleUrls({});
}

bool AppLifecycle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose) {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && window->isExposed()) {
            window->removeEventFilter(this);
            handleFirstExpose();
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppLifecycle::handleStateChange(Qt::ApplicationState state) {
    if (quitting_) return;
    if (state == Qt::ApplicationActive)
        activate();
    else
        actions_.stopHealthMonitor();
}

void AppLifecycle::activate() {
    activated_ = true;
    actions_.reloadAll();
    actions_.startHealthMonitor();
    actions_.checkSharedContactsFromExtension();
    actions_.requestSync();
}

void AppLifecycle::handleFirstExpose() {
    if (exposed_) return;
    exposed_ = true;
    // A window that never becomes active (started in the background, by autostart, under a bare
    // X server) still checks its host and pushes what is pending.
    if (!activated_ && !quitting_)
        activate();
    else
        actions_.checkSharedContactsFromExtension();
    handleUrls({});
}

void AppLifecycle::handleUrls(const QList<QUrl>& urls) {
    pendingUrls_ += urls;
    if (!exposed_ || quitting_) return;
    const QList<QUrl> due = std::exchange(pendingUrls_, {});
    for (const QUrl& url : due) actions_.handleIncomingURL(url);
}

void AppLifecycle::quit() {
    if (quitting_) return;
    quitting_ = true;
    emit quitting();
    emit saveOpenEditors();
    actions_.shutdown();
}

} // namespace quillet::app
