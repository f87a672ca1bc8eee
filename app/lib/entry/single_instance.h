#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace quillet::app {

// One app per user: the first start listens on a user-only local socket; a later start hands its
// arguments to it and exits.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    // "$XDG_RUNTIME_DIR/quillet/instance" (the folder is made owner-only).
    static QString defaultServerName();

    // True when a running instance took the arguments.
    bool handOff(const QStringList& arguments, int timeoutMs = 3000);
    // Listens, after removing a socket nobody answers on. False when that fails.
    bool listen();
    // Stops taking hand-offs: the app is quitting, and a later start must become the instance.
    void close() { server_.close(); }

signals:
    void argumentsReceived(const QStringList& arguments);

private:
    void accept();

    QString serverName_;
    QLocalServer server_;
};

} // namespace quillet::app
