#include "entry/database_error_window.h"

#include "entry/app_entry.h"
#include "store/app_store.h"

#include <QDir>
#include <QFileInfo>

namespace quillet::app {

namespace {

// `text` as one word of a POSIX shell.
QString shellQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

DatabaseErrorWindow::DatabaseErrorWindow(QObject* parent) : QObject(parent) {}

DatabaseErrorWindow::~DatabaseErrorWindow() = default;

QVariantMap DatabaseErrorWindow::properties(const QString& databasePath, const QString& message,
                                            bool damaged) {
    return {{QStringLiteral("filePath"), databasePath},
            {QStringLiteral("message"), message},
            {QStringLiteral("advice"), damaged ? damagedFileAdvice(databasePath) : QString()}};
}

QString DatabaseErrorWindow::damagedFileAdvice(const QString& databasePath) {
    const QFileInfo file(databasePath);
    const QString name = file.fileName();
    const QString recovered = file.dir().filePath(QStringLiteral("recovered.db"));
    return QStringLiteral(
               "SQLite found this file damaged. Quillet has left it as it is and writes nothing more "
               "to it.\n\n") +
           QStringLiteral(
               "Keep a copy of it first, together with %1-wal and %1-shm if they are beside it.\n\n")
               .arg(name) +
           QStringLiteral(
               "The sqlite3 tool can often recover its rows into a new file. With Quillet closed, run:\n") +
           QStringLiteral("sqlite3 %1 .recover | sqlite3 %2\n\n")
               .arg(shellQuoted(databasePath), shellQuoted(recovered)) +
           QStringLiteral("Then move %1 and its -wal and -shm files away, and rename recovered.db to %1.")
               .arg(name);
}

bool DatabaseErrorWindow::show(const QString& databasePath, const QString& message, bool damaged) {
    if (window_) return true;
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->setInitialProperties(properties(databasePath, message, damaged));
    engine_->load(databaseErrorQmlUrl());
    window_ = engine_->rootObjects().isEmpty()
                  ? nullptr
                  : qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    return window_;
}

bool DatabaseErrorWindow::bringForward() {
    if (!window_) return false;
    window_->show();
    window_->raise();
    window_->requestActivate();
    return true;
}

void DatabaseErrorWindow::replaceOnDamage(AppStore& store, QQuickWindow* appWindow) {
    connect(&store, &AppStore::databaseDamaged, this,
            [this, &store, appWindow = QPointer<QQuickWindow>(appWindow)](const QString& message) {
                // Shown first: closing the last window would end the app. Should it not load, the
                // app's window stays, refusing every write with the damage's message.
                if (show(store.databasePath(), message, true) && appWindow) appWindow->close();
            });
}

} // namespace quillet::app
