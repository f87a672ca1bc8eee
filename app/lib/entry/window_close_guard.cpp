#include "entry/window_close_guard.h"

#include "store/quit_guard.h"

#include <QEvent>

namespace quillet::app {

WindowCloseGuard::WindowCloseGuard(QuitGuard& guard, QWindow& window, std::function<void()> quitApp,
                                   QObject* parent)
    : QObject(parent), guard_(guard), window_(&window), quitApp_(std::move(quitApp)) {
    window.installEventFilter(this);
    // Queued: the text was kept from inside a save, which finishes first.
    connect(
        &guard, &QuitGuard::quitResumed, this, [this] { quitApp_(); }, Qt::QueuedConnection);
}

void WindowCloseGuard::quitWithoutUser() {
    guard_.endWithoutUser();
    quitApp_();
}

void WindowCloseGuard::standDown() {
    standingDown_ = true;
}

bool WindowCloseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Close || standingDown_) return false;
    if (guard_.requestQuit()) return false;
    // Ignored, the close leaves the window as it is, and a quit that closes the windows first
    // stops there.
    event->ignore();
    return true;
}

} // namespace quillet::app
