#pragma once

#include "platform/scheduler.h"

#include <functional>
#include <memory>
#include <quillet/clock.h>
#include <string>

namespace quillet::app {

// Tells when the local day turns, by the clock and its zone: a timer to the next local midnight that
// is armed again after it fires. The scheduler's timers do not count time spent suspended, and the
// wall clock or the zone may move under them (a clock set by hand, a new time zone), so the timer
// never waits longer than maxWaitMs: each firing reads the clock afresh and aims at midnight again.
class LocalDayWatch {
public:
    static constexpr int maxWaitMs = 60 * 1000;

    // `dayTurned` runs on the scheduler's thread whenever the local day differs from the one last seen.
    LocalDayWatch(Clock clock, std::shared_ptr<Scheduler> scheduler, std::function<void()> dayTurned);
    ~LocalDayWatch();
    LocalDayWatch(const LocalDayWatch&) = delete;
    LocalDayWatch& operator=(const LocalDayWatch&) = delete;

    // Milliseconds from `now` to the next local midnight in `zone` (rounded up, at least 1).
    static int msToLocalMidnight(Instant now, const icu::TimeZone& zone);

private:
    // Reads the clock now: runs `dayTurned` when the day changed, and aims the timer again.
    void check();
    void arm();

    Clock clock_;
    std::shared_ptr<Scheduler> scheduler_;
    std::function<void()> dayTurned_;
    std::string today_; // the local day ("yyyy-MM-dd") last seen
    Scheduler::TimerId timer_ = 0;
};

} // namespace quillet::app
