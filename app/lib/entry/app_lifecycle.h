#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class QGuiApplication;
class QWindow;

namespace quillet::app {

class SceneActions;

// Ties the store to the life of the window: each activation reloads, restarts the health check,
// looks for a hand-over and syncs; leaving the active state stops the health check; the first
// expose runs that activation too unless one came first (so a window that is never active still
// syncs), else it only looks for a hand-over; URLs go to the store once the window is up.
class AppLifecycle : public QObject {
    Q_OBJECT

public:
    explicit AppLifecycle(SceneActions& actions, QObject* parent = nullptr);

    // Follows the application's state changes (not the state it is in now), its quitting and the
    // session manager's requests to save.
    void attach(QGuiApplication& app);
    // Watches for the window's first expose.
    void watchWindow(QWindow* window);
    // The start arguments, delivered right after the first expose.
    void setStartUrls(QList<QUrl> urls);

    void handleStateChange(Qt::ApplicationState state);
    void handleFirstExpose();
    // URLs from a later start; held back until the window is up.
    void handleUrls(const QList<QUrl>& urls);
    // Hand-offs stop first, then open editors save, then the store stops.
    void quit();

signals:
    // Quitting has begun: nothing handed to the app from now on would be opened.
    void quitting();
    // The canvas editor answers by saving at once (on quitting and on the session's save request).
    void saveOpenEditors();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activate();

    SceneActions& actions_;
    QList<QUrl> pendingUrls_;
    bool exposed_ = false;
    bool activated_ = false;
    bool quitting_ = false;
};

} // namespace quillet::app
