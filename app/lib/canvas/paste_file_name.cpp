/*
 * Shifts the clock's time by the zone's offsets, taken from ICU, and prints the resulting date and
 * time fields as a name. Without a time source it counts from 0, the epoch, and without a zone it
 * stays in UTC.
 */
#include "canvas/paste_file_name.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <unicode/timezone.h>

namespace quillet::app {

QString PasteFileName::stamp(const Clock& clock) {
    const double now = clock.now ? clock.now() : 0;
    // Drops the fraction before scaling: 12.9 seconds become 12000 ms.
    const double ms = std::floor(now) * 1000.0;
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    if (clock.timeZone) {
        if (const auto zone = clock.timeZone()) {
            UErrorCode status = U_ZERO_ERROR;
            // The false says that ms is UTC, not local time; both offsets come back in
            // milliseconds.
            zone->getOffset(ms, false, raw, dst, status);
            if (U_FAILURE(status)) raw = dst = 0;
        }
    }
    // The local wall time read as if it were UTC, so the fields below are the zone's.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms) + raw + dst, QTimeZone::utc());
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QString PasteFileName::make(const Clock& clock, QStringView extension) {
    return QStringLiteral("Paste_") + stamp(clock) + u'.' + extension.toString();
}

} // namespace quillet::app
