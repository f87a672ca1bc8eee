#include "support/full_disk_guard.h"

#include <cerrno>

namespace quillet::testing {

namespace {

// Runs in the writing thread before its write returns "File too large": lifts the limit to what
// the system allows, so the writes after this one have room.
void liftLimit(int) {
    const int savedErrno = errno;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    errno = savedErrno;
}

} // namespace

FullDiskGuard::FullDiskGuard(rlim_t largestFile, Lasts lasts) {
    struct sigaction action {};
    action.sa_handler = lasts == Lasts::whileHeld ? SIG_IGN : liftLimit;
    sigemptyset(&action.sa_mask);
    if (::getrlimit(RLIMIT_FSIZE, &previousLimit_) != 0 ||
        ::sigaction(SIGXFSZ, &action, &previousAction_) != 0)
        return;
    rlimit limit = previousLimit_;
    limit.rlim_cur = largestFile;
    active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!active_) ::sigaction(SIGXFSZ, &previousAction_, nullptr);
}

FullDiskGuard::~FullDiskGuard() {
    if (!active_) return;
    ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
    ::sigaction(SIGXFSZ, &previousAction_, nullptr);
}

} // namespace quillet::testing
