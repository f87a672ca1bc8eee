/*
 * Builds clocks from two callables, one giving seconds since the epoch and one the time zone; the
 * system callables query again on each call, while the fixed ones repeat what they captured.
 */
#include "quillet/clock.h"

#include <chrono>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace quillet {

Clock Clock::system() {
    return Clock{
        [] {
            using namespace std::chrono;
            return duration<double>(system_clock::now().time_since_epoch()).count();
        },
        [] { return std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createDefault()); },
    };
}

Clock Clock::fixed(Instant now, const std::string& zoneId) {
    auto zone = timeZoneNamed(zoneId);
    return Clock{[now] { return now; }, [zone] { return zone; }};
}

std::shared_ptr<const icu::TimeZone> timeZoneNamed(const std::string& zoneId) {
    // ICU answers an id it cannot find with its unknown zone, not with null.
    return std::shared_ptr<const icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
}

} // namespace quillet
