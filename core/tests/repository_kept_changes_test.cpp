#include "quillet/repository.h"
#include "support/repository_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

using nlohmann::json;
using namespace quillet;

namespace {

json change(const std::string& table, json record, std::int64_t seq) {
    return {{"table_name", table}, {"server_seq", seq}, {"record", std::move(record)}};
}

json item(const std::string& id, std::int64_t seq) {
    return change("items", {{"id", id}, {"title", "Task"}, {"created_at", "c"}, {"updated_at", "u"}}, seq);
}

json goal(const std::string& id, std::int64_t seq) {
    return change("goals", {{"id", id}, {"title", "Hemat"}}, seq);
}

json person(const std::string& id, std::int64_t seq) {
    return change("people", {{"id", id}, {"name", "Sari"}}, seq);
}

json category(const std::string& id, std::int64_t seq) {
    return change("categories", {{"id", id}, {"name", "rumah"}}, seq);
}

class RepositoryKeptChanges : public quillet::testing::RepositoryFixture {
protected:
    std::int64_t kept() { return repo.keptChangeCount(); }
};

// A child whose parent comes in a later page, right after or several pages on, is written once
// the parent is, as if the parent had come first.
TEST_F(RepositoryKeptChanges, EachKindOfChildWaitsForItsParent) {
    struct Case {
        std::string name;
        std::vector<json> before; // pages before the child's, one change each
        json child;
        json parent;
        std::string table, id, column, value;
    } cases[] = {
        {"subtask", {}, change("subtasks", {{"id", "s1"}, {"item_id", "i1"}, {"title", "beli"}}, 3), item("i1", 40),
         "subtasks", "s1", "item_id", "i1"},
        {"attachment", {},
         change("attachments", {{"id", "a1"}, {"item_id", "i1"}, {"file_name", "a.txt"}, {"sha256", "h"}}, 4),
         item("i1", 40), "attachments", "a1", "item_id", "i1"},
        {"goal link", {item("i1", 1)},
         change("item_goals", {{"id", "l1"}, {"item_id", "i1"}, {"goal_id", "g1"}, {"updated_at", "u"}}, 5),
         goal("g1", 40), "item_goals", "l1", "goal_id", "g1"},
        {"people link", {item("i1", 1)},
         change("item_people", {{"id", "l2"}, {"item_id", "i1"}, {"person_id", "p1"}, {"updated_at", "u"}}, 6),
         person("p1", 40), "item_people", "l2", "person_id", "p1"},
        {"category of an item", {},
         change("items", {{"id", "i2"}, {"title", "T"}, {"category_id", "c1"}, {"created_at", "c"}, {"updated_at", "u"}},
                7),
         category("c1", 40), "items", "i2", "category_id", "c1"},
    };
    for (const auto& c : cases) {
        for (int later : {1, 4}) {
            SCOPED_TRACE(c.name + ", " + std::to_string(later) + " pages later");
            startOver();
            for (const auto& page : c.before)
                repo.applyRemoteChanges({page});
            repo.applyRemoteChanges({c.child});
            EXPECT_EQ(kept(), 1);
            // Pages of other records between the child and its parent change nothing.
            for (int i = 1; i < later; ++i)
                repo.applyRemoteChanges({item("other" + std::to_string(i), 10 + i)});
            EXPECT_EQ(repo.applyRemoteChanges({c.parent}), 2);
            const auto stored = findRow(c.table, c.id);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->stringOrEmpty(c.column), c.value);
            EXPECT_EQ(kept(), 0);
            EXPECT_EQ(outboxCount(), 0);
        }
    }
}

// The parent in the same page as its child is no different from today's order; a link missing
// both its item and its goal waits for the second after the first comes.
TEST_F(RepositoryKeptChanges, ALinkWaitsForBothOfItsParents) {
    const json link =
        change("item_goals", {{"id", "l1"}, {"item_id", "i1"}, {"goal_id", "g1"}, {"updated_at", "u"}}, 5);
    EXPECT_EQ(repo.applyRemoteChanges({link}), 0);
    EXPECT_EQ(repo.applyRemoteChanges({item("i1", 30)}), 1);
    EXPECT_FALSE(findRow("item_goals", "l1"));
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM kept_changes WHERE parent_id = 'g1'"), 1);
    EXPECT_EQ(repo.applyRemoteChanges({goal("g1", 31)}), 2);
    EXPECT_TRUE(findRow("item_goals", "l1"));
    EXPECT_EQ(repo.keptChangeCount(), 0);
}

// A newer version of a kept record wins as it would have, also when it carries only the columns
// it wrote; an older one arriving late changes nothing the newer one set.
TEST_F(RepositoryKeptChanges, TheNewerVersionOfAKeptRecordWins) {
    struct Case {
        std::string name;
        std::vector<json> versions;
        std::string title;
        std::string deletedAt;
    } cases[] = {
        {"newer whole record",
         {change("subtasks", {{"id", "s1"}, {"item_id", "i1"}, {"title", "old"}}, 5),
          change("subtasks", {{"id", "s1"}, {"item_id", "i1"}, {"title", "new"}}, 9)},
         "new", ""},
        {"older one after the newer",
         {change("subtasks", {{"id", "s1"}, {"item_id", "i1"}, {"title", "new"}}, 9),
          change("subtasks", {{"id", "s1"}, {"item_id", "i1"}, {"title", "old"}}, 5)},
         "new", ""},
        {"newer bare tombstone",
         {change("subtasks", {{"id", "s1"}, {"item_id", "i1"}, {"title", "old"}}, 5),
          change("subtasks", {{"id", "s1"}, {"deleted_at", "D"}, {"updated_at", "D"}}, 9)},
         "old", "D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        for (const auto& version : c.versions)
            EXPECT_EQ(repo.applyRemoteChanges({version}), 0);
        EXPECT_EQ(repo.keptChangeCount(), 1);
        EXPECT_EQ(repo.applyRemoteChanges({item("i1", 40)}), 2);
        const auto stored = row("subtasks", "s1");
        EXPECT_EQ(stored.stringOrEmpty("title"), c.title);
        EXPECT_EQ(stored.stringOrEmpty("deleted_at"), c.deletedAt);
        EXPECT_EQ(stored.stringOrEmpty("item_id"), "i1");
        EXPECT_EQ(stored.intOrZero("server_seq"), 9);
    }
}

// A kept category gives way to a newer version of its item that names one, and stays through
// one that leaves the category out.
TEST_F(RepositoryKeptChanges, AKeptCategoryGivesWayToNewerOnes) {
    const auto withCategory = [](const std::string& categoryId, std::int64_t seq) {
        return change("items",
                      {{"id", "i1"}, {"title", "T"}, {"category_id", categoryId}, {"created_at", "c"}, {"updated_at", "u"}},
                      seq);
    };
    const std::string dev = "01900000-0000-7000-8000-000000000003";

    repo.applyRemoteChanges({withCategory("c1", 5)});
    repo.applyRemoteChanges({withCategory(dev, 9)});
    EXPECT_EQ(repo.applyRemoteChanges({category("c1", 40)}), 1);
    EXPECT_EQ(row("items", "i1").stringOrEmpty("category_id"), dev);

    startOver();
    repo.applyRemoteChanges({withCategory("c1", 5)});
    // A title-only write of the item leaves the category to the kept one.
    repo.applyRemoteChanges({change("items", {{"id", "i1"}, {"title", "T2"}}, 7)});
    EXPECT_EQ(repo.applyRemoteChanges({category("c1", 40)}), 2);
    EXPECT_EQ(row("items", "i1").stringOrEmpty("category_id"), "c1");

    EXPECT_EQ(repo.keptChangeCount(), 0);
}

// A change whose parent never comes is never written to another record, never sent, and stays
// one row however many versions of it come.
TEST_F(RepositoryKeptChanges, AnOrphanStaysOneHarmlessRow) {
    for (std::int64_t seq = 1; seq <= 5; ++seq)
        repo.applyRemoteChanges(
            {change("item_people", {{"id", "l1"}, {"item_id", "i1"}, {"person_id", "nobody"}, {"updated_at", "u"}},
                    seq),
             change("subtasks", {{"id", "s1"}, {"item_id", "gone"}, {"title", "t" + std::to_string(seq)}}, seq)});
    EXPECT_EQ(repo.keptChangeCount(), 2);
    // Its item and other people arrive; the link still names a person nobody holds.
    repo.applyRemoteChanges({item("i1", 10), person("p2", 11)});
    EXPECT_EQ(repo.applyKeptChanges(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_people"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM subtasks"), 0);
    EXPECT_EQ(outboxCount(), 0);
    EXPECT_EQ(repo.keptChangeCount(), 2);
    // A bare tombstone of a row never stored names no parent to wait for.
    repo.applyRemoteChanges({change("subtasks", {{"id", "s9"}, {"deleted_at", "D"}}, 12)});
    EXPECT_EQ(repo.keptChangeCount(), 2);
}

// Removing a goal or person here reaches a link to it that waits for its item: the link is stored
// removed when the item comes, and its removal goes to the Host PC as a stored link's would.
TEST_F(RepositoryKeptChanges, ARemovedGoalOrPersonTakesItsWaitingLinks) {
    const struct {
        const char* name;
        const char* table;
        const char* column;
        const char* parentId;
        json parent;
        std::function<void(QuilletRepository&)> remove;
    } cases[] = {
        {"goal", "item_goals", "goal_id", "g1", goal("g1", 2),
         [](QuilletRepository& r) { r.deleteGoal("g1"); }},
        {"person", "item_people", "person_id", "p1", person("p1", 2),
         [](QuilletRepository& r) { r.deletePerson("p1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        repo.applyRemoteChanges({c.parent});
        repo.applyRemoteChanges({change(
            c.table, {{"id", "l1"}, {"item_id", "i1"}, {c.column, c.parentId}, {"updated_at", "u"}}, 5)});
        ASSERT_EQ(kept(), 1);
        advance(60);
        c.remove(repo);

        const auto removals = outbox(c.table);
        ASSERT_EQ(removals.size(), 1u);
        EXPECT_EQ(removals[0].recordId, "l1");
        EXPECT_FALSE(removals[0].payload.value("deleted_at", json()).is_null());
        EXPECT_EQ(removals[0].baseServerSeq, 5);

        // A later live version, pulled before the item, brings no link back: links never come back.
        repo.applyRemoteChanges({change(c.table,
                                        {{"id", "l1"},
                                         {"item_id", "i1"},
                                         {c.column, c.parentId},
                                         {"updated_at", "u2"},
                                         {"deleted_at", nullptr}},
                                        7)});
        repo.applyRemoteChanges({item("i1", 40)});
        EXPECT_FALSE(row(c.table, "l1").stringOrEmpty("deleted_at").empty());
        EXPECT_EQ(count(std::string("SELECT COUNT(*) AS n FROM ") + c.table + " WHERE deleted_at IS NULL"),
                  0);
        EXPECT_EQ(kept(), 0);
    }
}

// The calls for other roads: a change kept by hand waits like a pulled one, and a parent stored
// outside a pull frees it on the next applyKeptChanges.
TEST_F(RepositoryKeptChanges, KeptByHandAndFreedByAParentStoredElsewhere) {
    repo.applyRemoteChanges({item("i1", 1)});
    const json link =
        change("item_people", {{"id", "l1"}, {"item_id", "i1"}, {"person_id", "p1"}, {"updated_at", "u"}}, 5);
    EXPECT_TRUE(repo.keepChange(link));
    EXPECT_FALSE(repo.keepChange(goal("g1", 6)));
    EXPECT_FALSE(repo.keepChange(change("subtasks", {{"title", "no id"}}, 7)));
    EXPECT_EQ(repo.applyKeptChanges(), 0);

    repo.restorePerson("p1", "Sari", "", "", {}, "", std::nullopt);
    EXPECT_EQ(repo.applyKeptChanges(), 1);
    EXPECT_EQ(row("item_people", "l1").stringOrEmpty("person_id"), "p1");
    EXPECT_EQ(repo.keptChangeCount(), 0);
}

} // namespace
