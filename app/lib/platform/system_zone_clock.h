#pragma once

#include <cstdint>
#include <functional>
#include <quillet/clock.h>

namespace quillet::app {

// The system clock with a zone that follows the system's: a zone set while the app runs (a move
// across zones, timedatectl) is the app's zone from then on, as the clock's contract says, instead
// of the one read at start.
class SystemZoneClock {
public:
    SystemZoneClock() = delete;

    // Monotonic milliseconds; the system's zone is looked up again at most once a second of them.
    using MonotonicMs = std::function<std::int64_t()>;

    static Clock make(MonotonicMs monotonicMs = {});
};

} // namespace quillet::app
