/*
 * Splits a moment into calendar fields with ICU and prints them zero-padded to a fixed width,
 * falling back to an all-zero stamp of the same shape.
 */
#include "editor/body/attachment_stamp.h"

#include <cmath>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace quillet::app {

QString attachmentStamp(Instant now, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // A fixed locale: the user's locale may write other digits or another calendar's year.
    icu::GregorianCalendar calendar(zone, icu::Locale("en_US_POSIX"), status);
    // ICU counts milliseconds: 12.9 seconds is cut to 12 and passed as 12000.0.
    calendar.setTime(std::floor(now) * 1000.0, status);
    const auto field = [&](UCalendarDateFields f) { return calendar.get(f, status); };
    const int year = field(UCAL_EXTENDED_YEAR);
    // ICU numbers months from 0, so January needs the 1 added to print as 01.
    const int month = field(UCAL_MONTH) + 1;
    const int day = field(UCAL_DATE);
    const int hour = field(UCAL_HOUR_OF_DAY);
    const int minute = field(UCAL_MINUTE);
    const int second = field(UCAL_SECOND);
    // ICU calls do nothing once `status` holds a failure, so this one check covers every step
    // above.
    if (U_FAILURE(status)) return QStringLiteral("00000000_000000");
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d", year, month, day, hour, minute, second);
}

QString attachmentStamp(const Clock& clock) { return attachmentStamp(clock.now(), *clock.timeZone()); }

} // namespace quillet::app
