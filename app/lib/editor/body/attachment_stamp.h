#pragma once

#include <QString>
#include <quillet/clock.h>

namespace quillet::app {

// "yyyyMMdd_HHmmss" of `now` on the wall clock of `zone`, always in ASCII digits: the part of the
// names the app gives captured data ("Photo_", "Camera_", "Paste_" + stamp + extension).
QString attachmentStamp(Instant now, const icu::TimeZone& zone);
// The same for the clock's current time in its zone.
QString attachmentStamp(const Clock& clock);

} // namespace quillet::app
