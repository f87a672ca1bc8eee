// The app's clock follows a zone the system takes while the app runs (here through TZ, which the
// system's zone lookup reads first), looking it up at most once a second.
#include "platform/system_zone_clock.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>
#include <unicode/timezone.h>

using namespace quillet;
using namespace quillet::app;

namespace {

std::string idOf(const Clock& clock) {
    icu::UnicodeString id;
    clock.timeZone()->getID(id);
    std::string out;
    return id.toUTF8String(out);
}

TEST(SystemZoneClock, FollowsTheSystemZoneAtMostOnceASecond) {
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Asia/Jakarta");
    std::int64_t ms = 5000;
    const Clock clock = SystemZoneClock::make([&ms] { return ms; });
    const std::string first = idOf(clock);

    qputenv("TZ", "Europe/London");
    ms += 999;
    EXPECT_EQ(idOf(clock), first);
    ms += 1;
    EXPECT_EQ(idOf(clock), "Europe/London");
    // A copy shares what it follows.
    const Clock copy = clock;
    EXPECT_EQ(idOf(copy), "Europe/London");
    // A name no zone has keeps the zone there was.
    qputenv("TZ", "Nowhere/Atlantis");
    ms += 1000;
    EXPECT_EQ(idOf(clock), "Europe/London");
    qputenv("TZ", "Asia/Tokyo");
    ms += 1000;
    EXPECT_EQ(idOf(copy), "Asia/Tokyo");

    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
}

} // namespace
