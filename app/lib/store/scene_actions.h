#pragma once

#include <QUrl>

namespace quillet::app {

// What the window's life asks of the store (AppLifecycle calls these; tests record them).
class SceneActions {
public:
    virtual ~SceneActions() = default;
    virtual void reloadAll() = 0;
    virtual void startHealthMonitor() = 0;
    virtual void stopHealthMonitor() = 0;
    virtual void checkSharedContactsFromExtension() = 0;
    virtual void requestSync() = 0; // syncNow(false), result dropped
    virtual void handleIncomingURL(const QUrl& url) = 0;
    // The app is quitting: stop every timer and wait for work in flight.
    virtual void shutdown() = 0;
};

} // namespace quillet::app
