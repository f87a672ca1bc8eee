#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace quillet::app {

class AppStore;
class DatabaseRecoveryModel;

// The window that stands in for the app's when its database cannot be used: at start-up when it
// cannot be opened, and in place of the running app's window when SQLite finds the file damaged.
// It names the file and the reason and, for a damaged file, offers its recovery; Quit ends the
// event loop with 1, and the recovered file put in place ends it with restartExitCode. However the
// app is left (Quit, the window's close, a signal), a recovery still running is stopped.
class DatabaseErrorWindow : public QObject {
    Q_OBJECT

public:
    // The event loop's end when the app is to start again on a recovered database file.
    static constexpr int restartExitCode = 64;

    // `restart` ends the event loop once a recovered file is in place; by default with
    // restartExitCode.
    explicit DatabaseErrorWindow(std::function<void()> restart = {}, QObject* parent = nullptr);
    ~DatabaseErrorWindow() override;

    // The window's properties for the file at `databasePath`; `recovery` for a damaged file, else
    // null.
    static QVariantMap properties(const QString& databasePath, const QString& message,
                                  DatabaseRecoveryModel* recovery);
    // The reason, for a file that could not be opened because the disk holding it has no room left
    // to write: that disk is full, what to do, and `error` (SQLite's words for it).
    static QString diskFullMessage(const QString& databasePath, const QString& error);

    // Loads and shows the window; false when it did not load.
    bool show(const QString& databasePath, const QString& message, bool damaged);
    // The same for a damaged file, offering `recovery`.
    bool show(const QString& databasePath, const QString& message,
              std::unique_ptr<DatabaseRecoveryModel> recovery);
    // When `store` reports its file damaged: this window shows and `appWindow` closes.
    void replaceOnDamage(AppStore& store, QQuickWindow* appWindow);
    // Raises the window when it is shown (a later start came); false when it is not.
    bool bringForward();
    // Null until shown.
    QQuickWindow* window() const { return window_; }
    // The damaged file's recovery; null until shown for one.
    DatabaseRecoveryModel* recovery() const { return recovery_.get(); }
    // A recovered file took the damaged one's place: the app starts again on it.
    bool restarting() const;

private:
    std::function<void()> restart_;
    std::unique_ptr<DatabaseRecoveryModel> recovery_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
};

} // namespace quillet::app
