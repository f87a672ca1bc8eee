#include "platform/system_zone_clock.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimeZone>
#include <memory>
#include <mutex>
#include <unicode/timezone.h>

namespace quillet::app {

namespace {

// The zone last handed out and the system's zone id it stands for. Shared by every copy of the
// clock, which may be read on any thread.
struct FollowedZone {
    std::mutex lock;
    QByteArray systemId;
    std::shared_ptr<const icu::TimeZone> zone;
    std::int64_t checkedAtMs = 0;
};

} // namespace

Clock SystemZoneClock::make(MonotonicMs monotonicMs) {
    if (!monotonicMs) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        monotonicMs = [started] { return started->elapsed(); };
    }
    Clock clock = Clock::system();
    auto followed = std::make_shared<FollowedZone>();
    // Until the system's zone changes, the zone is the one ICU found at start, as before.
    followed->systemId = QTimeZone::systemTimeZoneId();
    followed->zone = clock.timeZone();
    followed->checkedAtMs = monotonicMs();
    clock.timeZone = [followed, monotonicMs] {
        const std::lock_guard guard(followed->lock);
        const std::int64_t now = monotonicMs();
        if (now - followed->checkedAtMs < 1000) return followed->zone;
        followed->checkedAtMs = now;
        const QByteArray id = QTimeZone::systemTimeZoneId();
        if (id == followed->systemId) return followed->zone;
        followed->systemId = id;
        std::shared_ptr<const icu::TimeZone> zone = timeZoneNamed(id.toStdString());
        // An id ICU does not know keeps the zone there was.
        if (zone && *zone != icu::TimeZone::getUnknown()) followed->zone = std::move(zone);
        return followed->zone;
    };
    return clock;
}

} // namespace quillet::app
