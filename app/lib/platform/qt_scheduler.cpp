#include "platform/qt_scheduler.h"

namespace quillet::app {

QtScheduler::~QtScheduler() = default;

Scheduler::TimerId QtScheduler::schedule(int delayMs, std::function<void()> task) {
    const TimerId id = nextId_++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5% late: seconds on a wait of a minute, such as the last one
    // before midnight.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(delayMs);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, task = std::move(task)] {
        // The timer goes first: the task may schedule again or cancel anything.
        auto node = timers_.extract(id);
        if (!node.empty()) node.mapped().release()->deleteLater();
        task();
    });
    timer->start();
    timers_.emplace(id, std::move(timer));
    return id;
}

void QtScheduler::cancel(TimerId id) { timers_.erase(id); }

} // namespace quillet::app
