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
            {QStringLiteral("advice"), damaged ? damagedFileAdvice(databasePath) : QString()},
            {QStringLiteral("command"), damaged ? damagedFileCommand(databasePath) : QString()}};
}

QString DatabaseErrorWindow::damagedFileAdvice(const QString& databasePath) {
    const QString name = QFileInfo(databasePath).fileName();
    return QStringLiteral(
               "SQLite found this file damaged. Quillet has left it as it is and writes nothing more "
               "to it.\n\n") +
           QStringLiteral(
               "Keep a copy of it first, together with %1-wal and %1-shm if they are beside it.\n\n")
               .arg(name) +
           QStringLiteral("The sqlite3 tool can often copy the rows it can still read into a new file. "
                          "With Quillet closed, and no recovered.db left from an earlier try, run:\n") +
           damagedFileCommand(databasePath) + QStringLiteral("\n\n") +
           QStringLiteral("Then move %1 and its -wal and -shm files away, and rename recovered.db to %1. "
                          "Should Quillet then start empty, nothing could be read from it: keep the copy.")
               .arg(name);
}

QString DatabaseErrorWindow::damagedFileCommand(const QString& databasePath) {
    const QString recovered = QFileInfo(databasePath).dir().filePath(QStringLiteral("recovered.db"));
    // sqlite3's .recover needs the sqlite_dbpage table, which Debian's sqlite3 is built without, so
    // the rows are dumped as SQL. A dump that met damage ends in ROLLBACK, which would leave the new
    // file empty: sed makes it COMMIT, keeping every row that could be read. Quillet opens the file
    // by its tables (it has no schema version of its own), so nothing else is needed.
    // The search index would come over with whatever damage it had, and FTS5 can neither rebuild
    // nor drop a table whose own rows are broken, so sed leaves it out: the virtual table's schema
    // row (a statement over several lines, ending in "');"), its shadow tables and their rows, and
    // the table of its keys, whose absence makes Quillet build the index anew from the items (its
    // triggers are replaced then too). The dump writes a value's line breaks as escapes, so only
    // the dump's own statements begin a line. The script is in double quotes, as it matches single
    // ones: it has no \, ` or !, and each $ stands before a /.
    return QStringLiteral("sqlite3 %1 .dump | sed \"s/^ROLLBACK; -- due to errors$/COMMIT;/;"
                          "/^INSERT INTO sqlite_schema.*'items_fts'/,/');$/d;"
                          "/^CREATE TABLE IF NOT EXISTS 'items_fts_/d;/^INSERT INTO items_fts_/d;"
                          "/^CREATE TABLE items_fts_keys /,/^);$/d\" | sqlite3 %2")
        .arg(shellQuoted(databasePath), shellQuoted(recovered));
}

QString DatabaseErrorWindow::diskFullMessage(const QString& databasePath, const QString& error) {
    return QStringLiteral("The disk holding %1 is full: Quillet cannot write its database there (%2). "
                          "Free some space on it and start Quillet again.")
        .arg(QFileInfo(databasePath).absolutePath(), error);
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
