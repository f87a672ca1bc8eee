/*
 * Covers the day-based task queries and the two bulk moves that set or clear a task's target date.
 * Days are local to the clock's zone, Jakarta by default, so the sample stamps sit on both sides
 * of local midnight rather than UTC midnight. Rows are inserted directly and leave the outbox
 * empty, so its entries come from the moves alone. A move settles its day once, then updates item
 * by item, and a failure partway keeps what was already written.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/repository.h"
#include "support/item_rows.h"
#include "support/repository_fixture.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ItemRow;

// 2025-02-03T04:05:06.789Z: 11:05 on 2025-02-03 in Jakarta (UTC+7).
constexpr Instant clockNow = 1738555506.789;
// The clock's instant as the repository writes it, expected as updated_at in the payloads.
constexpr const char* clockNowISO = "2025-02-03T04:05:06.789Z";
// Local midnight is 17:00Z, so this stamp and the next share a UTC date but fall on different
// Jakarta days.
constexpr const char* earlyToday = "2025-02-02T17:30:00.000Z";    // 00:30 local on Feb 3
constexpr const char* lateYesterday = "2025-02-02T16:30:00.000Z"; // 23:30 local on Feb 2

class RepositoryCarryover : public testing::RepositoryFixture {
protected:
    RepositoryCarryover() : RepositoryFixture(clockNow) {}

    void insert(const ItemRow& row) { testing::insertItemRow(*db, row); }
    // Without a day, the repository takes today from its clock.
    std::vector<std::string> carryoverIds(const std::optional<std::string>& today = std::nullopt) {
        std::vector<std::string> ids;
        for (const Item& item : repo.getCarryoverTasks(today))
            ids.push_back(item.id);
        return ids;
    }
    // NULL comes back as nullopt and an empty text as "", which the parking test relies on. The id
    // must exist, since the row is dereferenced directly.
    std::optional<std::string> targetDate(const std::string& id) {
        return db->queryOne("SELECT target_date FROM items WHERE id = ?", {id})->string("target_date");
    }
};

// A done task counts by completed_at, and by updated_at only when completed_at is NULL, as for
// "unstamped".
TEST_F(RepositoryCarryover, CountsTasksDoneOnTheLocalDay) {
    const std::vector<ItemRow> counted{
        {.id = "early", .status = "done", .completedAt = earlyToday},
        {.id = "unstamped", .status = "done", .createdAt = lateYesterday, .updatedAt = earlyToday},
    };
    // "empty-stamp" shows that an empty completed_at still counts as present: there is no fallback
    // to updated_at, and the task belongs to no day.
    const std::vector<ItemRow> notCounted{
        {.id = "yesterday", .status = "done", .completedAt = lateYesterday},
        {.id = "stamp-wins", .status = "done", .completedAt = lateYesterday, .updatedAt = earlyToday},
        {.id = "empty-stamp", .status = "done", .completedAt = "", .updatedAt = earlyToday},
        {.id = "note", .kind = "note", .status = "done", .completedAt = earlyToday},
        {.id = "open", .completedAt = earlyToday},
        {.id = "deleted", .status = "done", .completedAt = earlyToday, .deletedAt = "t"},
    };
    for (const ItemRow& row : counted)
        insert(row);
    for (const ItemRow& row : notCounted)
        insert(row);
    EXPECT_EQ(repo.countDoneToday(), 2);
    // The two are "yesterday" and "stamp-wins", both completed at 23:30 local on Feb 2.
    EXPECT_EQ(repo.countDoneToday("2025-02-02"), 2); // the day moves, the zone stays Jakarta
}

TEST_F(RepositoryCarryover, LateEveningCountsForItsLocalDayBehindUtc) {
    // 23:50 on Feb 3 in New York is already Feb 4 in UTC.
    insert({.id = "late", .status = "done", .completedAt = "2025-02-04T04:50:00.000Z"});
    // Twelve hours on is 16:05Z, 11:05 on Feb 3 in New York. At the unshifted 04:05Z it would
    // still be Feb 2 there. Both repositories read the same database, so only the clock and zone
    // differ.
    QuilletRepository newYork{db, Clock::fixed(clockNow + 12 * 3600, "America/New_York")};
    EXPECT_EQ(newYork.countDoneToday(), 1);
    EXPECT_EQ(repo.countDoneToday("2025-02-04"), 1); // 11:50 on Feb 4 in Jakarta
}

TEST_F(RepositoryCarryover, CarriesOpenTasksDatedBeforeToday) {
    // An empty target date sorts before any real one and so carries over, while a NULL date
    // ("undated") does not. Waiting tasks count as open; done and archived ones do not.
    const std::vector<ItemRow> rows{
        {.id = "feb02-old", .targetDate = "2025-02-02", .createdAt = "2025-01-01T00:00:00.000Z"},
        {.id = "feb02-new", .targetDate = "2025-02-02", .createdAt = "2025-01-05T00:00:00.000Z"},
        {.id = "empty-date", .targetDate = ""},
        {.id = "waiting", .status = "waiting", .targetDate = "2025-01-20"},
        {.id = "today", .targetDate = "2025-02-03"},
        {.id = "tomorrow", .targetDate = "2025-02-04"},
        {.id = "undated"},
        {.id = "done", .status = "done", .targetDate = "2025-01-20"},
        {.id = "archived", .status = "archived", .targetDate = "2025-01-20"},
        {.id = "note", .kind = "note", .targetDate = "2025-01-20"},
        {.id = "deleted", .targetDate = "2025-01-20", .deletedAt = "t"},
    };
    for (const ItemRow& row : rows)
        insert(row);
    // Latest target date first, then latest created_at within a date, which puts feb02-new ahead
    // of feb02-old and the empty date last.
    EXPECT_THAT(carryoverIds(), ElementsAre("feb02-new", "feb02-old", "waiting", "empty-date"));
    // With Feb 2 as today, tasks dated Feb 2 are no longer in the past.
    EXPECT_THAT(carryoverIds("2025-02-02"), ElementsAre("waiting", "empty-date"));
    EXPECT_EQ(repo.countCarryoverTasks(), 4);
    EXPECT_EQ(repo.countCarryoverTasks("2025-02-02"), 2);
}

TEST_F(RepositoryCarryover, BringAndParkRewriteOnlyTheTargetDate) {
    insert({.id = "a", .targetDate = "2025-01-30"});
    insert({.id = "b", .targetDate = ""});
    // The unknown id sits in the middle to show that it is skipped without an outbox row and
    // without stopping "b" after it.
    repo.bringCarryoverToToday({"a", "unknown", "b"});
    EXPECT_EQ(targetDate("a"), "2025-02-03");
    EXPECT_EQ(targetDate("b"), "2025-02-03");
    auto rows = outbox();
    ASSERT_EQ(rows.size(), 2u);
    const std::string device = db->deviceId();
    EXPECT_EQ(rows[0].payload, (nlohmann::json{{"id", "a"},
                                               {"target_date", "2025-02-03"},
                                               {"updated_at", clockNowISO},
                                               {"updated_by_device", device}}));
    EXPECT_THAT(carryoverIds(), IsEmpty());

    repo.parkCarryoverToBacklog({"b"});
    // Parking stores NULL rather than "", because an empty date would carry over again.
    EXPECT_EQ(targetDate("b"), std::nullopt);
    rows = outbox();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].payload, (nlohmann::json{{"id", "b"},
                                               {"target_date", nullptr},
                                               {"updated_at", clockNowISO},
                                               {"updated_by_device", device}}));

    // An empty list writes nothing, even with a day given.
    repo.bringCarryoverToToday({}, "2025-03-01");
    repo.parkCarryoverToBacklog({});
    EXPECT_EQ(outbox().size(), 3u);
}

TEST_F(RepositoryCarryover, GivenDayIsUsedForEveryItem) {
    insert({.id = "a", .targetDate = "2025-01-30"});
    repo.bringCarryoverToToday({"a"}, "2025-02-10");
    EXPECT_EQ(targetDate("a"), "2025-02-10");
}

TEST_F(RepositoryCarryover, DayWorkedOutAtTheStartHoldsPastMidnight) {
    // Each reading of the clock is a minute later, starting a minute before local midnight.
    const Instant beforeMidnight = 1738601940; // 2025-02-03T16:59:00Z, 23:59 in Jakarta
    // Shared through a pointer so that copies of the clock advance the same count, and so that the
    // non-mutable lambda can change it.
    auto readings = std::make_shared<int>(0);
    // Reading 0 is 23:59 on Feb 3 and reading 1 is exactly midnight on Feb 4, so getting Feb 3 for
    // both items means the day came from the first reading.
    Clock ticking{[=] { return beforeMidnight + 60.0 * (*readings)++; },
                  [] { return timeZoneNamed("Asia/Jakarta"); }};
    QuilletRepository ticked{db, ticking};
    insert({.id = "a", .targetDate = "2025-01-30"});
    insert({.id = "b", .targetDate = "2025-01-30"});
    ticked.bringCarryoverToToday({"a", "b"});
    EXPECT_EQ(targetDate("a"), "2025-02-03");
    EXPECT_EQ(targetDate("b"), "2025-02-03");
}

TEST_F(RepositoryCarryover, FailureStopsTheLoopAndKeepsEarlierUpdates) {
    for (const char* id : {"a", "b", "c"})
        insert({.id = id, .targetDate = "2025-01-30"});
    // Makes the update of "b" fail, with one item before it and one after it in the list.
    db->execScript("CREATE TRIGGER refuse_b BEFORE UPDATE ON items WHEN OLD.id = 'b' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The second pass starts from what the first left: "a" on 2025-02-03, the others still on
    // 2025-01-30.
    for (const bool park : {false, true}) {
        SCOPED_TRACE(park ? "park" : "bring");
        try {
            if (park)
                repo.parkCarryoverToBacklog({"a", "b", "c"});
            else
                repo.bringCarryoverToToday({"a", "b", "c"});
            ADD_FAILURE() << "no error";
        } catch (const QuilletDatabaseError& error) {
            EXPECT_STREQ(error.what(), "SQLite execute gagal: refused");
        }
        // "a" was committed before the failure, "b" was refused and "c" was not reached.
        EXPECT_EQ(targetDate("a"), park ? std::nullopt : std::optional<std::string>("2025-02-03"));
        EXPECT_EQ(targetDate("b"), "2025-01-30");
        EXPECT_EQ(targetDate("c"), "2025-01-30");
    }
    // One entry for "a" from each pass; the refused update of "b" leaves none.
    EXPECT_EQ(outbox().size(), 2u);
}

} // namespace
} // namespace quillet
