#pragma once

// The current time, the device's time zone and the random source of new identifiers, passed
// into everything that needs them so that tests can fix them.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// A declaration is enough here; code that calls the zone's members includes <unicode/timezone.h>.
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace quillet {

// A point on the UTC time line: seconds since 1970-01-01T00:00:00Z.
using Instant = double;

// Fills `count` bytes at `bytes`.
using RandomBytes = std::function<void(unsigned char* bytes, std::size_t count)>;

struct Clock {
    std::function<Instant()> now;
    // The device's zone at the moment of the call.
    std::function<std::shared_ptr<const icu::TimeZone>()> timeZone;
    // The random bits of new identifiers; unset means the system's secure source.
    RandomBytes randomBytes = nullptr;

    // The system clock and the process's default zone.
    static Clock system();
    // A clock stopped at `now` in the zone `zoneId` (an ICU/Olson id such as "Asia/Jakarta").
    static Clock fixed(Instant now, const std::string& zoneId);
};

// A zone by its id; an unknown id gives GMT.
std::shared_ptr<const icu::TimeZone> timeZoneNamed(const std::string& zoneId);

} // namespace quillet
