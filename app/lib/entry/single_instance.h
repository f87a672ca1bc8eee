#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace quillet::app {

// One app per user: the first start listens on a user-only local socket; a later start hands its
// arguments to it and exits. Starts that race are put in line by a lock file beside the socket:
// "hand off, else listen" runs whole under it, so one start listens and every other hands off to
// it; a socket file is removed only under the lock, after a connect to it was refused.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Start {
        // A running instance took the arguments: this start exits 0.
        handedOff,
        // This start is the instance and hears later starts.
        listening,
        // This start is the instance, but later starts cannot reach it (no lock or socket could be
        // made in the runtime folder).
        alone,
        // Another start or instance holds the lock or the socket and does not answer: this start
        // must not become a second instance.
        busy,
    };

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    // Closes as close() does.
    ~SingleInstance() override;
    // "$XDG_RUNTIME_DIR/quillet/instance" (the folder is made owner-only).
    static QString defaultServerName();
    // The lock file of the socket `serverName`, beside it.
    static QString lockFileName(const QString& serverName);

    // Under the lock: hands `arguments` to the running instance, else (nobody listens) removes a
    // socket file left there and listens. `timeoutMs` bounds each step of the hand-off; the lock is
    // waited for up to four of them.
    Start start(const QStringList& arguments, int timeoutMs = 3000);
    // Why the last start() was alone or busy.
    const QString& errorString() const { return error_; }
    // Stops taking hand-offs: the app is quitting, and a later start must become the instance. The
    // socket file goes under the lock, so it is never a later instance's.
    void close();

signals:
    void argumentsReceived(const QStringList& arguments);

private:
    enum class HandOff { taken, nobodyListens, unanswered };

    HandOff handOff(const QStringList& arguments, int timeoutMs);
    void accept();

    QString serverName_;
    QLocalServer server_;
    QString error_;
    int timeoutMs_ = 3000;
};

} // namespace quillet::app
