#include "entry/database_error_window.h"

#include "entry/app_entry.h"
#include "entry/database_recovery_model.h"
#include "platform/system_zone_clock.h"
#include "store/app_store.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quillet::app {

DatabaseErrorWindow::DatabaseErrorWindow(std::function<void()> restart, QObject* parent)
    : QObject(parent),
      restart_(restart ? std::move(restart) : [] { QCoreApplication::exit(restartExitCode); }) {
    // Every way out of the app ends its event loop. Connected here, before the app's own quit
    // path (the store's shutdown) is, the recovery is stopping before that runs.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (recovery_) recovery_->stop();
    });
}

DatabaseErrorWindow::~DatabaseErrorWindow() {
    // Asked before the window goes, so that the wait for the recovery to let go is short.
    if (recovery_) recovery_->stop();
}

QVariantMap DatabaseErrorWindow::properties(const QString& databasePath, const QString& message,
                                            DatabaseRecoveryModel* recovery) {
    return {{QStringLiteral("filePath"), databasePath},
            {QStringLiteral("message"), message},
            {QStringLiteral("recovery"), QVariant::fromValue(recovery)}};
}

QString DatabaseErrorWindow::diskFullMessage(const QString& databasePath, const QString& error) {
    return QStringLiteral("The disk holding %1 is full: Quillet cannot write its database there (%2). "
                          "Free some space on it and start Quillet again.")
        .arg(QFileInfo(databasePath).absolutePath(), error);
}

bool DatabaseErrorWindow::show(const QString& databasePath, const QString& message, bool damaged) {
    if (window_) return true;
    return show(databasePath, message,
                damaged ? std::make_unique<DatabaseRecoveryModel>(databasePath, SystemZoneClock::make())
                        : nullptr);
}

bool DatabaseErrorWindow::show(const QString& databasePath, const QString& message,
                               std::unique_ptr<DatabaseRecoveryModel> recovery) {
    if (window_) return true;
    recovery_ = std::move(recovery);
    if (recovery_)
        connect(recovery_.get(), &DatabaseRecoveryModel::restartRequested, this, [this] { restart_(); });
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->setInitialProperties(properties(databasePath, message, recovery_.get()));
    engine_->load(databaseErrorQmlUrl());
    window_ = engine_->rootObjects().isEmpty()
                  ? nullptr
                  : qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    return window_;
}

bool DatabaseErrorWindow::restarting() const {
    return recovery_ && recovery_->state() == DatabaseRecoveryModel::Placed;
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
                // The store's connection lets go of the damaged file before it is moved aside.
                if (recovery_) recovery_->setBeforePlacing([&store] { store.db().close(); });
            });
}

} // namespace quillet::app
