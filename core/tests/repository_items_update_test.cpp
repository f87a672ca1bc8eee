/*
 * Drives repo.updateItem against a stored task and checks three results together: the item it
 * returns, the rows left in the database, and the entries queued in the outbox. A patch names only
 * the fields to change, and the key sets of the outbox entries show that a change carries just the
 * columns it wrote plus its bookkeeping ones. Later tests cover goal and people links, rollback,
 * missing items and the sequence a change is based on. They share one item and a hand-moved clock,
 * so the order of clock steps and updates matters.
 */
#include "support/repository_fixture.h"

#include "quillet/database_error.h"

#include <gmock/gmock.h>

namespace quillet {
namespace {

using ::testing::UnorderedElementsAre;
using Keys = std::set<std::string>;
// Distinct from a default-constructed PatchField: null stores NULL in the column, while an unset
// field leaves the column as it is.
const auto kNull = PatchField<std::string>::null();

class RepositoryUpdateItem : public testing::RepositoryFixture {
protected:
    // The clock moves on after the task is created, so a stamp written by an update differs from
    // the one the item was created with.
    void SetUp() override {
        item_ = task("Bayar tagihan");
        advance(60);
    }
    // The clock's reading once SetUp has run. Tests that advance further still compare with it to
    // show that an earlier stamp was kept.
    const std::string now_ = "2026-01-01T00:01:00.000Z";
    Item item_;
};

TEST_F(RepositoryUpdateItem, DoneStampsCompletionOnceAndTodoClearsIt) {
    auto done = *repo.updateItem(item_.id, ItemPatch{.status = ItemStatus::done});
    EXPECT_EQ(done.completedAt, now_);
    EXPECT_EQ(done.updatedAt, now_);
    auto entry = outbox("items").back();
    EXPECT_EQ(entry.keys(), (Keys{"id", "status", "completed_at", "updated_at", "updated_by_device"}));
    EXPECT_EQ(entry.payload["updated_by_device"], db->deviceId());

    // At this later time a second completion stamp would no longer equal now_. The repeated done
    // still queues its status, but completed_at is neither changed nor sent.
    advance(60);
    done = *repo.updateItem(item_.id, ItemPatch{.status = ItemStatus::done});
    EXPECT_EQ(done.completedAt, now_);
    EXPECT_EQ(outbox("items").back().keys(), (Keys{"id", "status", "updated_at", "updated_by_device"}));

    const auto open = *repo.updateItem(item_.id, ItemPatch{.status = ItemStatus::todo});
    EXPECT_EQ(open.completedAt, std::nullopt);
    EXPECT_EQ(outbox("items").back().payload["completed_at"], nullptr);
}

// A completedAt in the patch, even a null one, takes precedence over the stamp that setting done
// would otherwise write.
TEST_F(RepositoryUpdateItem, ExplicitCompletionStampWins) {
    EXPECT_EQ(
        repo.updateItem(item_.id, ItemPatch{.status = ItemStatus::done, .completedAt = kNull})->completedAt,
        std::nullopt);
    EXPECT_EQ(row("items", item_.id).stringOrEmpty("status"), "done");
    EXPECT_EQ(repo.updateItem(item_.id, ItemPatch{.status = ItemStatus::done,
                                                  .completedAt = "2025-05-05T00:00:00.000Z"})
                  ->completedAt,
              "2025-05-05T00:00:00.000Z");
}

TEST_F(RepositoryUpdateItem, TargetDateThreeStates) {
    struct Case {
        PatchField<std::string> date;
        std::optional<std::string> stored;
    };
    // The cases run in order on the same row, each starting from what the last one stored. The
    // unset field therefore has to find 2026-02-02 still there, and the empty string must be
    // stored as text, apart from NULL.
    for (const auto& c : std::vector<Case>{{"2026-02-02", "2026-02-02"},
                                           {PatchField<std::string>{}, "2026-02-02"},
                                           {"", ""},
                                           {kNull, std::nullopt}}) {
        repo.updateItem(item_.id, ItemPatch{.targetDate = c.date});
        EXPECT_EQ(row("items", item_.id).string("target_date"), c.stored);
    }
    EXPECT_EQ(outbox("items").back().payload["target_date"], nullptr);
}

TEST_F(RepositoryUpdateItem, KindAloneLeavesEverythingElse) {
    repo.updateItem(item_.id, ItemPatch{.status = ItemStatus::done});
    // Taken after the item is done, so the comparison below covers a filled completed_at that a
    // change of kind could have cleared.
    const auto before = row("items", item_.id);
    advance(1);
    const auto note = *repo.updateItem(item_.id, ItemPatch{.kind = ItemKind::note});
    EXPECT_EQ(note.kind, ItemKind::note);
    EXPECT_EQ(note.targetDate, before.string("target_date"));
    EXPECT_EQ(note.status, ItemStatus::done);
    EXPECT_EQ(note.completedAt, before.string("completed_at"));
    EXPECT_EQ(outbox("items").back().keys(), (Keys{"id", "kind", "updated_at", "updated_by_device"}));
}

TEST_F(RepositoryUpdateItem, LinksAloneOrAnEmptyPatchLeaveTheItemRow) {
    insertGoal("g1", "Kantor");
    insertPerson("p1", "Ana");
    // A baseline taken before the updates; link changes must queue under their own tables and add
    // nothing for the item itself.
    const auto items = outbox("items").size();
    const auto unchanged = *repo.updateItem(item_.id, ItemPatch{});
    EXPECT_EQ(unchanged, *repo.getItem(item_.id));
    const auto linked = *repo.updateItem(item_.id, ItemPatch{.goalIds = std::vector<std::string>{"g1"},
                                                             .peopleIds = std::vector<std::string>{"p1"}});
    EXPECT_EQ(linked.updatedAt, item_.updatedAt);
    EXPECT_EQ(linked.goals.size(), 1u);
    EXPECT_EQ(linked.people.size(), 1u);
    EXPECT_EQ(linked.people[0].role, "mentioned");
    EXPECT_EQ(outbox("items").size(), items);
    EXPECT_EQ(outbox("item_goals").size(), 1u);
    EXPECT_EQ(outbox("item_people").size(), 1u);
}

TEST_F(RepositoryUpdateItem, GoalLinksFollowTheWantedSet) {
    for (const char* g : {"g1", "g2", "g3"})
        insertGoal(g, g);
    repo.updateItem(item_.id, ItemPatch{.goalIds = std::vector<std::string>{"g1", "g3"}});
    // Gives the g3 link a sequence of its own, so that its removal can be seen to carry 12 as its
    // base.
    db->execute("UPDATE item_goals SET server_seq = 12 WHERE goal_id = 'g3'");
    const auto g1Link = db->queryOne("SELECT id FROM item_goals WHERE goal_id = 'g1'")->stringOrEmpty("id");
    const auto g3Link = db->queryOne("SELECT id FROM item_goals WHERE goal_id = 'g3'")->stringOrEmpty("id");
    const auto before = outbox("item_goals").size();
    // If the kept g1 link were rewritten, its updated_at would now be later than now_.
    advance(1);

    // Of the wanted ids the blank is dropped and the second g2 collapses into the first. Compared
    // with the stored g1 and g3, that leaves one link to remove and one to add.
    const auto item =
        *repo.updateItem(item_.id, ItemPatch{.goalIds = std::vector<std::string>{"g1", "g2", "", "g2"}});
    std::vector<std::string> goals;
    for (const auto& g : item.goals)
        goals.push_back(g.id);
    EXPECT_THAT(goals, UnorderedElementsAre("g1", "g2"));

    const auto entries = outbox("item_goals");
    // Two entries, the g3 removal before the g2 insert, and none for g1, which was already linked.
    // The indexes below rely on this size.
    ASSERT_EQ(entries.size(), before + 2);
    EXPECT_EQ(entries[before].recordId, g3Link);
    EXPECT_EQ(entries[before].baseServerSeq, 12);
    EXPECT_EQ(entries[before].keys(), (Keys{"id", "deleted_at", "updated_at"}));
    EXPECT_EQ(entries[before + 1].payload["goal_id"], "g2");
    // A newly created link has no stored sequence yet, so its base is 0.
    EXPECT_EQ(entries[before + 1].baseServerSeq, 0);
    EXPECT_EQ(row("item_goals", g1Link).stringOrEmpty("updated_at"), now_);

    // A list that is present but empty removes every live link; the rows are marked deleted.
    repo.updateItem(item_.id, ItemPatch{.goalIds = std::vector<std::string>{}});
    EXPECT_EQ(
        count("SELECT COUNT(*) AS n FROM item_goals WHERE item_id = ? AND deleted_at IS NULL", {item_.id}),
        0);
}

TEST_F(RepositoryUpdateItem, PeopleLinksKeepLiveIdsOnlyAndTheirRoles) {
    insertPerson("p1", "Ana");
    insertPerson("p-gone", "Budi");
    insertPerson("p2", "Citra");
    // Inserted directly to give the links known ids and roles other than the "mentioned" that
    // updateItem gives new ones.
    db->execute("INSERT INTO item_people (id, item_id, person_id, role, updated_at) VALUES "
                "('l1', ?, 'p1', 'waiting_on', 'x'), ('l-gone', ?, 'p-gone', 'pic', 'x')",
                {item_.id, item_.id});
    tombstone("people", "p-gone");

    // Ids are trimmed, so " p1 " matches the existing link and keeps its role. The deleted person,
    // the one never stored and the blank are skipped, leaving p1 and p2.
    const auto item = *repo.updateItem(
        item_.id, ItemPatch{.peopleIds = std::vector<std::string>{" p1 ", "p-gone", "p-never", "\n", "p2"}});
    ASSERT_EQ(item.people.size(), 2u);
    EXPECT_EQ(row("item_people", "l1").string("deleted_at"), std::nullopt);
    EXPECT_EQ(row("item_people", "l1").stringOrEmpty("role"), "waiting_on");
    EXPECT_EQ(row("item_people", "l-gone").string("deleted_at"), now_);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_people WHERE person_id = 'p2' AND role = 'mentioned'"),
              1);
}

TEST_F(RepositoryUpdateItem, UnknownGoalIdsDoNotLoseTheSave) {
    insertGoal("g-gone", "Lama");
    tombstone("goals", "g-gone");
    const auto item =
        repo.updateItem(item_.id, ItemPatch{.title = "Judul baru",
                                            .bodyMd = "[[goal:g-ghost|Hantu]] [[goal:g-gone|Lama]]",
                                            .goalIds = std::vector<std::string>{"g-ghost", "g-gone"},
                                            .peopleIds = std::vector<std::string>{"p-ghost"}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Judul baru");
    // The one live link is to g-gone: a goal whose row still exists can be linked even when
    // deleted, unlike a deleted person. g-ghost has no row and gets no link.
    EXPECT_EQ(
        count("SELECT COUNT(*) AS n FROM item_goals WHERE item_id = ? AND deleted_at IS NULL", {item_.id}),
        1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_goals WHERE goal_id = 'g-ghost'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_people WHERE item_id = ?", {item_.id}), 0);
}

TEST_F(RepositoryUpdateItem, AFailingStatementRollsBackTheWholePatch) {
    insertGoal("g1", "Kantor");
    // RAISE(ABORT) undoes only the failing statement, so the old title and the unchanged outbox
    // count depend on one transaction around the whole patch.
    db->execScript(
        "CREATE TRIGGER fail_links BEFORE INSERT ON item_goals BEGIN SELECT RAISE(ABORT, 'no'); END;");
    const auto before = outboxCount();
    EXPECT_THROW(
        repo.updateItem(item_.id, ItemPatch{.title = "baru", .goalIds = std::vector<std::string>{"g1"}}),
        QuilletDatabaseError);
    EXPECT_EQ(row("items", item_.id).stringOrEmpty("title"), "Bayar tagihan");
    EXPECT_EQ(outboxCount(), before);
}

TEST_F(RepositoryUpdateItem, DeletedOrUnknownItemsAreLeftAlone) {
    const auto before = outboxCount();
    EXPECT_FALSE(repo.updateItem("never-stored", ItemPatch{.title = "x"}));
    tombstone("items", item_.id);
    EXPECT_FALSE(repo.updateItem(item_.id, ItemPatch{.title = "x"}));
    // The same count after both attempts: an update that finds no live item returns nothing and
    // queues nothing.
    EXPECT_EQ(outboxCount(), before);
    EXPECT_EQ(row("items", item_.id).stringOrEmpty("title"), "Bayar tagihan");
}

TEST_F(RepositoryUpdateItem, UpdateCarriesTheStoredSequence) {
    db->execute("UPDATE items SET server_seq = 41 WHERE id = ?", {item_.id});
    repo.updateItem(item_.id, ItemPatch{.isPinned = true});
    const auto entry = outbox("items").back();
    EXPECT_EQ(entry.baseServerSeq, 41);
    // The boolean travels as the integer 1, not as JSON true.
    EXPECT_EQ(entry.payload["is_pinned"], 1);
    EXPECT_EQ(entry.clientUpdatedAt, now_);
}

// An editor that still shows version 12 after a pull stored 41 bases its change on 12.
TEST_F(RepositoryUpdateItem, AGivenBaseIsTheOneTheChangeCarries) {
    db->execute("UPDATE items SET server_seq = 41 WHERE id = ?", {item_.id});
    repo.updateItem(item_.id, ItemPatch{.title = "Bayar listrik"}, 12);
    EXPECT_EQ(outbox("items").back().baseServerSeq, 12);
    // The given base goes only into the queued change; the row keeps its own sequence of 41.
    EXPECT_EQ(row("items", item_.id).int_("server_seq"), 41);
}

} // namespace
} // namespace quillet
