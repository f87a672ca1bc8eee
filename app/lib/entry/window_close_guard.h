#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

namespace quillet::app {

class QuitGuard;

// Puts every close of the app's window through the store's QuitGuard: its close button, the
// desktop's quit, and every quit of the app (Ctrl+Q), which closes its windows first. A held quit
// leaves the window open; once the guard lets it go on, the app quits by itself.
class WindowCloseGuard : public QObject {
    Q_OBJECT

public:
    // `quitApp` ends the app (QCoreApplication::quit); it runs from the event loop.
    WindowCloseGuard(QuitGuard& guard, QWindow& window, std::function<void()> quitApp,
                     QObject* parent = nullptr);

    // An end no user waits for (a signal at logout or shutdown): nothing is held, the app quits.
    void quitWithoutUser();
    // The app takes the window away itself (another window stands in for it): no quit to hold.
    void standDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuitGuard& guard_;
    QPointer<QWindow> window_;
    std::function<void()> quitApp_;
    bool standingDown_ = false;
};

} // namespace quillet::app
