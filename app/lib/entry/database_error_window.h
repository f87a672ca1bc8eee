#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace quillet::app {

class AppStore;

// The window that stands in for the app's when its database cannot be used: at start-up when it
// cannot be opened, and in place of the running app's window when SQLite finds the file damaged.
// It names the file and the reason and, for a damaged file, what the user can do; Quit ends the
// event loop with 1.
class DatabaseErrorWindow : public QObject {
    Q_OBJECT

public:
    explicit DatabaseErrorWindow(QObject* parent = nullptr);
    ~DatabaseErrorWindow() override;

    // The window's properties for the file at `databasePath`.
    static QVariantMap properties(const QString& databasePath, const QString& message, bool damaged);
    // What to do with the damaged file at `databasePath`: keep a copy, then let sqlite3 copy the
    // rows it can read into a new file, recovered.db beside it, and put that in its place.
    static QString damagedFileAdvice(const QString& databasePath);
    // The one shell line of that advice, which writes recovered.db.
    static QString damagedFileCommand(const QString& databasePath);
    // The reason, for a file that could not be opened because the disk holding it has no room left
    // to write: that disk is full, what to do, and `error` (SQLite's words for it).
    static QString diskFullMessage(const QString& databasePath, const QString& error);

    // Loads and shows the window; false when it did not load.
    bool show(const QString& databasePath, const QString& message, bool damaged);
    // When `store` reports its file damaged: this window shows and `appWindow` closes.
    void replaceOnDamage(AppStore& store, QQuickWindow* appWindow);
    // Raises the window when it is shown (a later start came); false when it is not.
    bool bringForward();
    // Null until shown.
    QQuickWindow* window() const { return window_; }

private:
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
};

} // namespace quillet::app
