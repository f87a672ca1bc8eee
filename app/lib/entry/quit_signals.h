#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace quillet::app {

// Turns SIGTERM, SIGHUP and SIGINT (logout, shutdown, kill, a closed terminal, Ctrl+C) into the
// signal `received` on the main thread, so the app ends through its own quit path instead of
// dying with unsaved typing. The handler only writes the signal's number to a socket pair; a
// notifier on the other end reads it in the event loop. One per process.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    // Catches the signals from now on; what arrives before `listen` waits in the socket.
    explicit QuitSignals(QObject* parent = nullptr);
    // Puts the default actions back.
    ~QuitSignals() override;

    // Starts delivering: call it just before the event loop runs, so that a request that came during
    // start-up reaches a running loop.
    void listen();
    bool installed() const { return readFd_ >= 0; }

signals:
    void received(int signalNumber);

private:
    void readPending();

    int readFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace quillet::app
