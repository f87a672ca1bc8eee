/*
 * Lowers the process's file size limit for the object's lifetime and then restores it.
 */
#include "support/no_room_to_write.h"

#include <csignal>
#include <stdexcept>

namespace quillet::testing {

NoRoomToWrite::NoRoomToWrite() {
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::runtime_error("getrlimit failed");
    // Ignored before the limit drops, because the signal's default action ends the process.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    // The hard limit stays, so the destructor may raise this one again.
    none.rlim_cur = 0;
    if (::setrlimit(RLIMIT_FSIZE, &none) != 0) {
        std::signal(SIGXFSZ, savedHandler_);
        throw std::runtime_error("setrlimit failed");
    }
}

// The limit goes back before the handler, so no write meets the old handler under limit 0.
NoRoomToWrite::~NoRoomToWrite() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
}

} // namespace quillet::testing
