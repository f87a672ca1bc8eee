/*
 * Brings reports of a damaged database file from any thread to one callback on this object's
 * thread. The database's listener and the page check both lead to post(), which queues report(),
 * and that lets the first message through.
 */
#include "store/database_damage_watch.h"

#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <quillet/database_error.h>

namespace quillet::app {

DatabaseDamageWatch::DatabaseDamageWatch(std::shared_ptr<QuilletDatabase> db,
                                         std::function<void(const QString& message)> onDamage,
                                         QObject* parent)
    : QObject(parent), db_(std::move(db)), onDamage_(std::move(onDamage)) {
    // Called under the database's lock, maybe on the sync thread: only handed on from there.
    db_->setDamageListener([this](const std::string& message) { post(message); });
    // Found before anyone listened (the first lists read with the files).
    if (db_->isDamaged()) post(db_->damageMessage());
}

DatabaseDamageWatch::~DatabaseDamageWatch() {
    // The listener holds a bare `this`, so it must be gone before the object is.
    db_->setDamageListener({});
}

void DatabaseDamageWatch::post(const std::string& message) {
    // The error is built only for its text, which gives the message the database's usual prefix.
    const QString text = QString::fromUtf8(QuilletDatabaseError::executeFailed(message, QuilletDatabaseError::Cause::fileDamaged).what());
    // Queued even when already on this thread, so onDamage_ never runs under the database's lock.
    QMetaObject::invokeMethod(
        this, [this, text] { report(text); }, Qt::QueuedConnection);
}

void DatabaseDamageWatch::check(QThreadPool& pool, std::function<void(const QString& error)> onCheckFailed) {
    if (checkStarted_) return;
    checkStarted_ = true;
    (void)QtConcurrent::run(&pool, [this, db = db_, onCheckFailed = std::move(onCheckFailed)] {
        try {
            if (const auto damage = QuilletDatabase::findDamage(db->path())) db->markDamaged(*damage);
        } catch (const QuilletDatabaseError& error) {
            // Damage can also show as an error that stops the check itself; it counts as damage,
            // not as a failed check.
            if (error.fileDamaged()) return db->markDamaged(error.message());
            const QString text = QString::fromUtf8(error.what());
            QMetaObject::invokeMethod(
                this, [onCheckFailed, text] { onCheckFailed(text); }, Qt::QueuedConnection);
        }
    });
}

void DatabaseDamageWatch::report(const QString& message) {
    // The same damage can be posted twice, by the listener and by the constructor's own look. A
    // message already held drops the later one.
    if (!message_.isEmpty()) return;
    message_ = message;
    onDamage_(message);
}

} // namespace quillet::app
