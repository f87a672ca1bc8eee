#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <quillet/clock.h>
#include <quillet/database_recovery_report.h>
#include <stop_token>
#include <string>

namespace quillet::app {

// The damaged-file window's recovery: reads what can still be read of the damaged database into a
// new file beside it, off the UI thread, says what came back, and on the user's word puts that file
// in the damaged one's place (which is kept aside) and asks for the app to start again on it. The
// damaged file is never written.
class DatabaseRecoveryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the database error window")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // What the last step did, as plain text; "" before the first.
    Q_PROPERTY(QString report READ report NOTIFY stateChanged)

public:
    enum State {
        // Nothing done yet, or the last recovery was stopped (its report says so).
        Ready,
        Recovering,
        // A stop was asked for; the recovery has not let go yet.
        Stopping,
        // A new file was written; it can be used.
        Recovered,
        // Nothing could be read: no file was written.
        NothingRead,
        // The recovery, or putting its file in place, failed; it can be tried again.
        Failed,
        // The recovered file is in place: the app starts again on it.
        Placed,
    };
    Q_ENUM(State)

    // Writes the new file at the second path from the damaged one at the first; a stop asked for
    // through the token ends it soon with DatabaseRecovery::Stopped, leaving nothing behind.
    using Recover = std::function<DatabaseRecoveryReport(
        const std::string& damagedPath, const std::string& recoveredPath, std::stop_token stop)>;
    // Moves the damaged file (the second path) aside and the recovered one (the first) into its place;
    // the damaged file's new path.
    using PutInPlace =
        std::function<std::string(const std::string& recoveredPath, const std::string& databasePath)>;

    DatabaseRecoveryModel(QString databasePath, Recover recover, PutInPlace putInPlace,
                          QObject* parent = nullptr);
    // The core's recovery and swap, the aside name from `clock`.
    DatabaseRecoveryModel(QString databasePath, const Clock& clock, QObject* parent = nullptr);
    // Stops a recovery still running and waits until it let go, which the stop makes short.
    ~DatabaseRecoveryModel() override;

    // Where the recovered file is written: recovered.db beside the database.
    static QString recoveredPathFor(const QString& databasePath);
    // What a recovery brought back, for the user.
    static QString reportText(const DatabaseRecoveryReport& report);

    State state() const { return state_; }
    const QString& report() const { return report_; }

    // Runs before the recovered file is put in place: whatever still holds the damaged file lets go.
    void setBeforePlacing(std::function<void()> beforePlacing) { beforePlacing_ = std::move(beforePlacing); }

    // Starts a recovery, unless one runs.
    Q_INVOKABLE void recover();
    // Asks a running recovery to stop, without waiting for it; a stopped one leaves no file behind.
    Q_INVOKABLE void stop();
    // Puts the recovered file in place and asks for the app to start again; only once recovered.
    Q_INVOKABLE void useRecovered();

signals:
    void stateChanged();
    // The recovered file is in place: the app is to start again, on it.
    void restartRequested();

private:
    void setState(State state, QString report);

    QString databasePath_;
    Recover recover_;
    PutInPlace putInPlace_;
    std::function<void()> beforePlacing_;
    // One per recovery: a stop reaches only the run it was asked for in.
    std::stop_source stop_;
    QThreadPool pool_;
    State state_ = Ready;
    QString report_;
    QString recoveredPath_;
};

} // namespace quillet::app
