#pragma once

#include <csignal>
#include <sys/resource.h>

namespace quillet::testing {

// A full disk for this process while it lives: no file may grow past `largestFile` bytes
// (RLIMIT_FSIZE), and a write past it fails with "File too large" instead of killing the process
// (SIGXFSZ ignored). Unlike a read-only folder this holds for root too. Limits and the signal's
// handling are put back on destruction.
class FullDiskGuard {
public:
    enum class Lasts {
        // Until the guard goes.
        whileHeld,
        // The first refused write frees the disk again: one place is full, the next one has room.
        untilFirstRefusedWrite,
    };

    explicit FullDiskGuard(rlim_t largestFile = 0, Lasts lasts = Lasts::whileHeld);
    ~FullDiskGuard();
    FullDiskGuard(const FullDiskGuard&) = delete;
    FullDiskGuard& operator=(const FullDiskGuard&) = delete;

    // Whether the limit took effect.
    bool active() const { return active_; }

private:
    rlimit previousLimit_{};
    struct sigaction previousAction_ {};
    bool active_ = false;
};

} // namespace quillet::testing
