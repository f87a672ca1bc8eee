/*
 * Follows the local day with a timer that is armed at construction and again at each firing. A
 * firing compares the day now with the one last seen and runs the callback only when they differ.
 */
#include "store/local_day_watch.h"

#include <algorithm>
#include <cmath>
#include <quillet/ids.h>
#include <unicode/timezone.h>

namespace quillet::app {

LocalDayWatch::LocalDayWatch(Clock clock, std::shared_ptr<Scheduler> scheduler,
                             std::function<void()> dayTurned)
    : clock_(std::move(clock)), scheduler_(std::move(scheduler)), dayTurned_(std::move(dayTurned)) {
    today_ = QuilletIDs::localTodayISO(clock_.now(), *clock_.timeZone());
    arm();
}

LocalDayWatch::~LocalDayWatch() {
    if (timer_) scheduler_->cancel(timer_);
}

int LocalDayWatch::msToLocalMidnight(Instant now, const icu::TimeZone& zone) {
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(now * 1000.0, false, raw, dst, status);
    // Without an offset from ICU, the day is counted in UTC.
    const double local = now + (U_SUCCESS(status) ? (raw + dst) / 1000.0 : 0.0);
    // The second fmod keeps times before 1970 in range: local -3600 becomes 82800, which leaves
    // 3600 seconds.
    const double left = 86400.0 - std::fmod(std::fmod(local, 86400.0) + 86400.0, 86400.0);
    return std::max(1, int(std::ceil(left * 1000.0)));
}

void LocalDayWatch::check() {
    const Instant now = clock_.now();
    const std::shared_ptr<const icu::TimeZone> zone = clock_.timeZone();
    std::string day = QuilletIDs::localTodayISO(now, *zone);
    // Aimed again before the callback, which may read the day or check again itself.
    arm();
    if (day == today_) return;
    // Stored before the callback, so a check made from within it does not report the same day
    // again.
    today_ = std::move(day);
    dayTurned_();
}

void LocalDayWatch::arm() {
    if (timer_) scheduler_->cancel(timer_);
    const int wait = std::min(maxWaitMs, msToLocalMidnight(clock_.now(), *clock_.timeZone()));
    timer_ = scheduler_->schedule(wait, [this] {
        timer_ = 0;
        check();
    });
}

} // namespace quillet::app
