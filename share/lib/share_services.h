#pragma once

#include "handover_writer.h"
#include "share_scheduler.h"

#include <functional>
#include <memory>

namespace quillet::share {

// Everything the controller needs from outside, so tests can fix it.
struct ShareServices {
    // Runs blocking work off the UI thread. The work must not outlive what it captures: the
    // default gives it a thread of its own that nobody waits for, since an endless input never
    // ends it.
    using BackgroundRunner = std::function<void(std::function<void()>)>;

    std::shared_ptr<ShareScheduler> scheduler;
    BackgroundRunner runInBackground;
    HandoverWriter::Now now;
    QString handoverPath;

    static BackgroundRunner detachedThreadRunner();
};

} // namespace quillet::share
