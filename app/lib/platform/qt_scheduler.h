#pragma once

#include "platform/scheduler.h"

#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

namespace quillet::app {

// Single-shot QTimers owned by the scheduler, so a cancelled or destroyed scheduler fires nothing.
class QtScheduler : public Scheduler {
public:
    QtScheduler() = default;
    ~QtScheduler() override;
    TimerId schedule(int delayMs, std::function<void()> task) override;
    void cancel(TimerId id) override;

private:
    std::map<TimerId, std::unique_ptr<QTimer>> timers_;
    TimerId nextId_ = 1;
};

} // namespace quillet::app
