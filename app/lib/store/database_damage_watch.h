#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <quillet/database.h>

namespace quillet::app {

// Watches the store's database for a damaged file: SQLite's report on any statement, from
// whichever thread ran it, and a check of every page over a read-only connection of its own. The
// first report reaches `onDamage` on this object's thread, once; the database already refuses every
// statement by then, so nothing more is written to the file.
class DatabaseDamageWatch : public QObject {
    Q_OBJECT

public:
    DatabaseDamageWatch(std::shared_ptr<QuilletDatabase> db,
                        std::function<void(const QString& message)> onDamage, QObject* parent = nullptr);
    // Stops listening; a check still running must have ended (its pool waited for).
    ~DatabaseDamageWatch() override;

    // Reads every page of the file on `pool` (SQLite's quick check), on the first call only. Damage
    // found is reported as a statement's would be; a check that could not run reaches
    // `onCheckFailed` here.
    void check(QThreadPool& pool, std::function<void(const QString& error)> onCheckFailed);

    // The first damage's message, prefixed as the database's errors are; "" while none was found.
    const QString& message() const { return message_; }

private:
    // Hands a damage report from any thread on to report() on this one.
    void post(const std::string& message);
    void report(const QString& message);

    std::shared_ptr<QuilletDatabase> db_;
    std::function<void(const QString&)> onDamage_;
    QString message_;
    bool checkStarted_ = false;
};

} // namespace quillet::app
