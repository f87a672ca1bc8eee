#include "entry/quit_signals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillet::app {

namespace {

constexpr std::array<int, 3> quitSignalNumbers{SIGTERM, SIGHUP, SIGINT};

// The handler's only way out; set before the handlers are installed and cleared after they are
// gone. A signal handler can reach nothing else.
volatile sig_atomic_t handlerWriteFd = -1;

void onQuitSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // Async-signal-safe; a full socket already holds a request, so a lost byte changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(handlerWriteFd, &number, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (handlerWriteFd >= 0) return; // one per process
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return;
    readFd_ = fds[0];
    handlerWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : quitSignalNumbers) ::sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    if (readFd_ < 0) return;
    notifier_.reset();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : quitSignalNumbers) ::sigaction(number, &action, nullptr);
    ::close(handlerWriteFd);
    handlerWriteFd = -1;
    ::close(readFd_);
}

void QuitSignals::listen() {
    if (readFd_ < 0 || notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::readPending);
}

void QuitSignals::readPending() {
    unsigned char numbers[16];
    ssize_t n = 0;
    while ((n = ::read(readFd_, numbers, sizeof numbers)) > 0 || (n < 0 && errno == EINTR))
        for (ssize_t i = 0; i < n; ++i) emit received(numbers[i]);
}

} // namespace quillet::app
