/*
 * Checks how moving, deleting and restoring an item change its row, and which columns each change
 * queues for sync. The date tests pin the clock at 08:15 local time and follow that time of day
 * through setItemDate, which may shift the creation or completion stamp depending on kind and
 * status. The deletion tests follow an item through deleteItem and restoreItem and watch the
 * outbox, the base sequence and the full-text index. In both groups a call on an unknown item
 * returns nothing and queues nothing.
 */
#include "support/repository_fixture.h"

#include "quillet/ids.h"

namespace quillet {
namespace {

using Keys = std::set<std::string>;

// The start is 75 minutes after defaultStart, so a stamp that keeps its time of day is easy to
// tell from one reset to midnight or to the current time.
class RepositoryItemDate : public testing::RepositoryFixture {
protected:
    // 2026-01-01T01:15:00Z is 08:15 in Jakarta.
    void SetUp() override { setTime(defaultStart + 75 * 60); }
    std::string localHM(const std::string& stamp) { return QuilletIDs::utcISOToLocalHM(stamp, *zone); }
    std::string localDay(const std::string& stamp) { return QuilletIDs::utcISOToLocalDate(stamp, *zone); }
};

// The text is trimmed and cut to ten characters, so "2026-03-05T10:00:00Z" becomes "2026-03-05".
// It is not checked as a date: "2026-3-5" has eight characters and passes unchanged. Blank text
// clears the date just as a missing value does.
TEST_F(RepositoryItemDate, DayTextIsTrimmedAndCut) {
    const auto item = task("x");
    struct Case {
        std::optional<std::string> input;
        std::optional<std::string> stored;
    };
    // The cases run on one item, and both clearing cases follow one that set a date, so the null
    // comes from the call and was not there before.
    for (const auto& c : std::vector<Case>{{"2026-03-05T10:00:00Z", "2026-03-05"},
                                           {" 2026-03-05 ", "2026-03-05"},
                                           {"2026-3-5", "2026-3-5"},
                                           {"  ", std::nullopt},
                                           {"2026-03-06", "2026-03-06"},
                                           {std::nullopt, std::nullopt}}) {
        const auto moved = repo.setItemDate(item.id, c.input);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->targetDate, c.stored);
    }
}

// This note is also done, so it has both stamps that a move could shift. Clearing the date leaves
// no day to move them to, and both stay.
TEST_F(RepositoryItemDate, TakingTheDateAwayKeepsTheStamps) {
    const auto note =
        repo.createItem("n", "", ItemKind::note, ItemStatus::done, ItemPriority::normal, "", "2026-01-01");
    advance(60);
    const auto cleared = *repo.setItemDate(note.id, std::nullopt);
    EXPECT_EQ(cleared.createdAt, note.createdAt);
    EXPECT_EQ(cleared.completedAt, note.completedAt);
    const auto entry = outbox("items").back();
    // Only the changed columns are queued, with the id and the two update columns. Neither stamp
    // may appear here.
    EXPECT_EQ(entry.keys(), (Keys{"id", "target_date", "updated_at", "updated_by_device"}));
    EXPECT_EQ(entry.payload["target_date"], nullptr);
}

// The note was created at 08:15 local time and is moved an hour later. Its new stamp is 20 January
// at 08:15, which is 01:15 UTC; the current time, 09:15, plays no part.
TEST_F(RepositoryItemDate, ANoteMovesItsCreationDayAtTheSameLocalTime) {
    const auto note = repo.createItem("n", "", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    ASSERT_EQ(localHM(note.createdAt), "08:15");
    advance(3600);
    const auto moved = *repo.setItemDate(note.id, "2026-01-20");
    EXPECT_EQ(moved.targetDate, "2026-01-20");
    EXPECT_EQ(moved.createdAt, "2026-01-20T01:15:00.000Z");
    EXPECT_EQ(localDay(moved.createdAt), "2026-01-20");
    EXPECT_EQ(outbox("items").back().keys(),
              (Keys{"id", "target_date", "created_at", "updated_at", "updated_by_device"}));
}

// For a done task completed_at moves and created_at stays, the reverse of an open note. The time
// of day, 01:15 UTC, comes from the old completion stamp and not from the clock two hours later.
TEST_F(RepositoryItemDate, ADoneTaskMovesItsCompletionDay) {
    const auto done = repo.createItem("t", "", ItemKind::task, ItemStatus::done, ItemPriority::normal);
    advance(2 * 3600); // 10:15 local
    const auto moved = *repo.setItemDate(done.id, "2026-02-10");
    EXPECT_EQ(moved.completedAt, "2026-02-10T01:15:00.000Z");
    EXPECT_EQ(moved.createdAt, done.createdAt);

    // Without a completion stamp the creation time of day is used.
    const auto unstamped = repo.createItem("t", "", ItemKind::task, ItemStatus::done, ItemPriority::normal);
    // Removes the stamp while the status stays done. This task was created at 03:15 UTC, after the
    // two-hour advance, hence 03:15 in the result.
    repo.updateItem(unstamped.id, ItemPatch{.completedAt = PatchField<std::string>::null()});
    EXPECT_EQ(repo.setItemDate(unstamped.id, "2026-02-11")->completedAt, "2026-02-11T03:15:00.000Z");
}

// An open task has no day of its own besides target_date, so neither stamp moves and neither is
// queued.
TEST_F(RepositoryItemDate, AnOpenTaskChangesOnlyItsDate) {
    const auto open = task("t");
    advance(60);
    const auto moved = *repo.setItemDate(open.id, "2026-04-01");
    EXPECT_EQ(moved.createdAt, open.createdAt);
    EXPECT_EQ(moved.completedAt, std::nullopt);
    EXPECT_EQ(outbox("items").back().keys(), (Keys{"id", "target_date", "updated_at", "updated_by_device"}));
}

TEST_F(RepositoryItemDate, DeletedOrUnknownItemsAreLeftAlone) {
    const auto item = task("x");
    repo.deleteItem(item.id);
    const auto before = outboxCount();
    EXPECT_FALSE(repo.setItemDate(item.id, "2026-01-01"));
    EXPECT_FALSE(repo.setItemDate("never-stored", "2026-01-01"));
    EXPECT_EQ(outboxCount(), before);
}

class RepositoryDeleteItem : public testing::RepositoryFixture {};

// The returned item is the state before the deletion: its updatedAt is the old one, although the
// clock has moved on 30 seconds.
TEST_F(RepositoryDeleteItem, DeleteReturnsTheItemAsItWas) {
    const auto item = task("Bayar tagihan");
    // Written straight into the row, so that the 5 in the entry's baseServerSeq can be traced to
    // the item's server_seq.
    db->execute("UPDATE items SET server_seq = 5 WHERE id = ?", {item.id});
    advance(30);
    const auto deleted = repo.deleteItem(item.id);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->updatedAt, item.updatedAt);
    EXPECT_FALSE(repo.getItem(item.id));

    const auto entry = outbox("items").back();
    EXPECT_EQ(entry.payload, (nlohmann::json{{"id", item.id},
                                             {"deleted_at", "2026-01-01T00:00:30.000Z"},
                                             {"updated_at", "2026-01-01T00:00:30.000Z"}}));
    EXPECT_EQ(entry.baseServerSeq, 5);

    // A second deletion finds no live item. It returns nothing and must not queue another
    // tombstone.
    const auto before = outboxCount();
    EXPECT_FALSE(repo.deleteItem(item.id));
    EXPECT_FALSE(repo.deleteItem("never-stored"));
    EXPECT_EQ(outboxCount(), before);
}

// Restoring clears deleted_at but does not bring back the old updated_at; it takes the time of the
// restore.
TEST_F(RepositoryDeleteItem, RestoreUndoesTheDeletion) {
    const auto item = task("Bayar tagihan listrik");
    const auto before = outbox("items").size();
    advance(1);
    repo.deleteItem(item.id);
    // The search index follows the tombstone: the word leaves it on deletion and is found again
    // after the restore.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM items_fts WHERE items_fts MATCH 'listrik'"), 0);
    advance(1);
    const auto restored = repo.restoreItem(item.id);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->updatedAt, "2026-01-01T00:00:02.000Z");

    const auto entries = outbox("items");
    // One entry for the deletion and one for the restore; the earlier one is not replaced.
    ASSERT_EQ(entries.size(), before + 2);
    // The null has to be sent explicitly, since a payload without deleted_at would not say that
    // the tombstone is lifted.
    EXPECT_EQ(entries.back().payload,
              (nlohmann::json{
                  {"id", item.id}, {"deleted_at", nullptr}, {"updated_at", "2026-01-01T00:00:02.000Z"}}));
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM items_fts WHERE items_fts MATCH 'listrik'"), 1);
}

// Restoring a live item is not refused: it returns the item with a new updated_at. An id without a
// row gives nothing.
TEST_F(RepositoryDeleteItem, RestoreOfALiveOrUnknownItem) {
    const auto item = task("x");
    advance(1);
    EXPECT_EQ(repo.restoreItem(item.id)->updatedAt, "2026-01-01T00:00:01.000Z");
    const auto before = outboxCount();
    EXPECT_FALSE(repo.restoreItem("never-stored"));
    EXPECT_EQ(outboxCount(), before);
}

} // namespace
} // namespace quillet
