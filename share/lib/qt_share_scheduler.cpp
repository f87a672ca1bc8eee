/*
 * Runs a task once after its delay, through the calling thread's event loop.
 */
#include "qt_share_scheduler.h"

#include <QTimer>

namespace quillet::share {

void QtShareScheduler::schedule(int delayMs, std::function<void()> task) {
    QTimer::singleShot(delayMs, std::move(task));
}

} // namespace quillet::share
