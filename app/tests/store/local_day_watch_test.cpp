// The store's lists across a change of the local day: at midnight, after a suspend that crossed it
// and after a move to a zone where the day already turned, with the wall clock and the timers moved
// by hand (the timers do not count a suspend).
#include "support/store_fixture.h"

#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using quillet::app::testing::StoreFixture;

namespace {

// 2025-02-03T00:00:00+07:00, the midnight after 2 February in Jakarta.
constexpr Instant jakartaMidnight = 1738515600;

bool holds(const std::vector<Item>& items, const std::string& title) {
    return std::any_of(items.begin(), items.end(), [&](const Item& item) { return item.title == title; });
}

TEST(LocalDayWatch, TheTodayListTurnsWithTheLocalDay) {
    struct Case {
        const char* what;
        Instant start;
        // Run at `start`, after the store is made: what moves the day under the open window.
        std::function<void(StoreFixture&, Instant& now)> event;
        // Longest wait, in the wall clock's milliseconds from `start`, until the new day shows.
        std::int64_t shownWithinMs;
    };
    const Case cases[] = {
        {"midnight", jakartaMidnight - 30, [](StoreFixture&, Instant&) {}, 30 * 1000 + 1000},
        // Asleep from 22:00 to 07:00: the timers lost those nine hours.
        {"suspend across midnight", jakartaMidnight - 2 * 3600,
         [](StoreFixture& f, Instant& now) {
             now += 9 * 3600;
             f.setNow(now);
         },
         LocalDayWatch::maxWaitMs + 1000},
        // 23:30 in Jakarta is 01:30 in Tokyo.
        {"zone where the day turned", jakartaMidnight - 1800,
         [](StoreFixture& f, Instant&) { f.setTimeZone("Asia/Tokyo"); }, LocalDayWatch::maxWaitMs + 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture f;
        Instant now = c.start;
        f.setNow(now);
        AppStore& store = f.store();
        store.repo().createItem("Yesterday's", "Yesterday's", ItemKind::task, ItemStatus::todo,
                                ItemPriority::normal, "", "2025-02-02");
        store.repo().createItem("Tomorrow's", "Tomorrow's", ItemKind::task, ItemStatus::todo,
                                ItemPriority::normal, "", "2025-02-03");
        store.reloadAll();
        ASSERT_TRUE(holds(store.items(), "Yesterday's"));
        ASSERT_FALSE(holds(store.items(), "Tomorrow's"));
        ASSERT_EQ(store.carryoverCount(), 0);
        QSignalSpy turned(&store, &AppStore::localDayChanged);

        c.event(f, now);
        const Instant from = now;
        // The wall clock and the timers move on together, a quarter second at a time.
        while (!holds(store.items(), "Tomorrow's") && (now - from) * 1000 < c.shownWithinMs + 5000) {
            now += 0.25;
            f.setNow(now);
            f.scheduler->advance(250);
        }
        EXPECT_LE((now - from) * 1000, c.shownWithinMs);
        EXPECT_TRUE(holds(store.items(), "Tomorrow's"));
        EXPECT_FALSE(holds(store.items(), "Yesterday's"));
        EXPECT_EQ(store.carryoverCount(), 1);
        EXPECT_EQ(turned.count(), 1);
        EXPECT_TRUE(f.console->lines.isEmpty()) << f.console->lines.join('\n').toStdString();
    }
}

// Armed again after each firing: the next midnight turns the lists too, and a day that did not
// turn reads nothing.
TEST(LocalDayWatch, EveryMidnightAndOnlyThen) {
    StoreFixture f;
    Instant now = jakartaMidnight - 1;
    f.setNow(now);
    AppStore& store = f.store();
    QSignalSpy turned(&store, &AppStore::localDayChanged);
    QSignalSpy reloaded(&store, &AppStore::reloaded);
    for (int minute = 0; minute < 2 * 24 * 60; ++minute) {
        now += 60;
        f.setNow(now);
        f.scheduler->advance(60 * 1000);
    }
    EXPECT_EQ(turned.count(), 2);
    EXPECT_EQ(reloaded.count(), 2);
    // One timer, however long the window stays open.
    EXPECT_EQ(f.scheduler->pendingCount(), 1u);
}

TEST(LocalDayWatch, WaitsUntilLocalMidnight) {
    const auto jakarta = timeZoneNamed("Asia/Jakarta");
    const auto london = timeZoneNamed("Europe/London");
    struct Case {
        Instant now;
        const icu::TimeZone& zone;
        int ms;
    } cases[] = {
        {jakartaMidnight - 30, *jakarta, 30000},
        {jakartaMidnight - 0.0004, *jakarta, 1},
        {jakartaMidnight, *jakarta, 86400 * 1000},
        {jakartaMidnight, *london, 7 * 3600 * 1000}, // 17:00 in London
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalDayWatch::msToLocalMidnight(c.now, c.zone), c.ms) << c.now;
}

} // namespace
