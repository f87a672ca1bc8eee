/*
 * Declares the scheduler that rests on Qt timers and so needs a running event loop.
 */
#pragma once

#include "share_scheduler.h"

namespace quillet::share {

// QTimer-backed delays.
class QtShareScheduler : public ShareScheduler {
public:
    void schedule(int delayMs, std::function<void()> task) override;
};

} // namespace quillet::share
