#pragma once

#include <functional>

namespace quillet::share {

// Single-shot delays on the UI thread, so tests can move time by hand.
class ShareScheduler {
public:
    virtual ~ShareScheduler() = default;
    virtual void schedule(int delayMs, std::function<void()> task) = 0;
};

} // namespace quillet::share
