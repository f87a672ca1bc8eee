#pragma once

#include <cstdint>
#include <functional>

namespace quillet::app {

// Single-shot timers on the main thread. Tests use FakeScheduler and advance time by hand.
class Scheduler {
public:
    using TimerId = std::uint64_t;

    virtual ~Scheduler() = default;
    // Runs `task` once after `delayMs`; the id is never 0.
    virtual TimerId schedule(int delayMs, std::function<void()> task) = 0;
    // Does nothing for a timer that already fired, was cancelled, or 0.
    virtual void cancel(TimerId id) = 0;
};

} // namespace quillet::app
