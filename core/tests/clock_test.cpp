/*
 * Checks that a fixed clock keeps its instant, in seconds, and its zone, whose offset ICU gives in
 * milliseconds.
 */
#include "quillet/clock.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

TEST(Clock, FixedClockKeepsTimeAndZone) {
    auto clock = quillet::Clock::fixed(1735689600.0, "Asia/Jakarta");
    EXPECT_EQ(clock.now(), 1735689600.0);
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    clock.timeZone()->getOffset(1735689600000.0, false, raw, dst, status);
    EXPECT_EQ(raw, 7 * 3600 * 1000);
}
