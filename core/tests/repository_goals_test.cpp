/*
 * Verifies how goals are created, updated, deleted and listed, and what each write puts in the
 * outbox. Goals go through the repository, while items and their links are inserted directly to
 * set up exact states. The clock stands still, so creation, update and deletion stamps all equal
 * one value. Colour follows from the palette index, and the progress counts in a listing come from
 * live links to live items. Deleting a goal also tombstones its links, within the same call.
 */
#include "quillet/repository.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quillet/database.h"
#include "quillet/goal.h"
#include "quillet/ids.h"
#include "support/repository_fixture.h"

namespace quillet {
namespace {

using Strings = std::vector<std::string>;

// 2025-01-01T00:00:00Z
constexpr Instant start = 1735689600.0;

class RepositoryGoals : public testing::RepositoryFixture {
protected:
    RepositoryGoals() : RepositoryFixture(start) {}

    // The fixed clock as text, the expected value for stamps the repository writes.
    const std::string now = QuilletIDs::utcNowISO(start);

    // The column name is joined into the SQL because an identifier cannot be bound as a parameter,
    // so pass only literals. The marker for an absent row keeps a missing goal from passing as an
    // empty column.
    std::string column(const std::string& id, const std::string& name) {
        const auto row = db->queryOne("SELECT " + name + " AS v FROM goals WHERE id = ?", {id});
        return row ? row->stringOrEmpty("v") : "<no row>";
    }
    // Deleted rows get a stamp and live ones NULL, which is what the queries test for.
    void addItem(const std::string& id, const std::string& kind, const std::string& status,
                 bool deleted = false) {
        db->execute("INSERT INTO items (id, kind, title, status, created_at, updated_at, deleted_at) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {id, kind, "t " + id, status, now, now, deleted ? SQLValue(now) : SQLValue()});
    }
    // seq becomes the link's server_seq, which deleteGoal hands on as the base sequence of the
    // link's outbox entry.
    void link(const std::string& id, const std::string& itemId, const std::string& goalId,
              std::int64_t seq = 0, bool deleted = false) {
        db->execute("INSERT INTO item_goals (id, item_id, goal_id, updated_at, deleted_at, server_seq) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    {id, itemId, goalId, now, deleted ? SQLValue(now) : SQLValue(), seq});
    }
};

TEST_F(RepositoryGoals, CreateTrimsTitleAndRecordsTheRowWrittenInItsOutbox) {
    const Goal goal = repo.createGoal(" \n Launch\t", {"Rocket"}, std::nullopt, "  *desc* ");
    EXPECT_EQ(goal.title, "Launch");
    EXPECT_EQ(goal.descriptionMd, "  *desc* "); // descriptions are kept as typed
    EXPECT_EQ(goal.status, "active");
    EXPECT_EQ(goal.keywords, (Strings{"rocket"}));
    EXPECT_EQ(column(goal.id, "created_at"), now);

    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tableName, "goals");
    EXPECT_EQ(rows[0].recordId, goal.id);
    EXPECT_EQ(rows[0].baseServerSeq, 0);
    EXPECT_EQ(rows[0].clientUpdatedAt, now);
    // A new goal sends its full row. sort_order and created_at appear only here; the update
    // payload leaves them out.
    const nlohmann::json expected = {
        {"id", goal.id},      {"title", "Launch"},      {"description_md", "  *desc* "},
        {"palette_idx", 0},   {"color_hex", "#34D399"}, {"keywords_json", "[\"rocket\"]"},
        {"status", "active"}, {"sort_order", 0},        {"created_at", now},
        {"updated_at", now}};
    EXPECT_EQ(rows[0].payload, expected);
}

// The title is trimmed before the check, so white space alone counts as empty. The error is a
// repository error, raised before anything reaches the database.
TEST_F(RepositoryGoals, BlankTitleThrowsBeforeWriting) {
    try {
        repo.createGoal(" \n\t", {}, std::nullopt, "");
        FAIL() << "expected emptyTitle";
    } catch (const QuilletRepositoryError& error) {
        EXPECT_STREQ(error.what(), "Judul tidak boleh kosong.");
    }
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM goals"), 0);
    EXPECT_TRUE(outbox().empty());
}

// Given keywords are trimmed, lower-cased and rid of blanks, but duplicates stay: " Launch " and
// "LAUNCH" give "launch" twice. If nothing is left, the title supplies them. Title words are split
// at anything but ASCII letters and digits and single characters are dropped, so "résumé" breaks
// into "r" and "sum" and keeps "sum". Given keywords have no such limit, as "ärger" shows.
TEST_F(RepositoryGoals, KeywordsAreCleanedOrTakenFromTheTitle) {
    struct Case {
        std::string title;
        Strings keywords;
        Strings stored;
        std::string json;
    } cases[] = {
        {"Anything", {" Launch ", "", "LAUNCH"}, {"launch", "launch"}, R"(["launch","launch"])"},
        {"Q3: launch & UI API", {}, {"q3", "launch", "ui"}, R"(["q3","launch","ui"])"},
        {"Q3: launch & UI API", {" ", "\n"}, {"q3", "launch", "ui"}, R"(["q3","launch","ui"])"},
        {"\xC3\xA9 \xC3\xA0 x", {}, {}, "[]"}, // accented single letters give nothing
        {"caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9", {}, {"caf", "sum"}, R"(["caf","sum"])"},
        {"Ärger", {"ÄRGER"}, {"\xC3\xA4rger"}, R"(["ärger"])"},
    };
    for (const Case& c : cases) {
        const Goal goal = repo.createGoal(c.title, c.keywords, std::nullopt, "");
        // The title is printed on failure because the loop would otherwise not tell which case
        // broke.
        EXPECT_EQ(goal.keywords, c.stored) << c.title;
        EXPECT_EQ(column(goal.id, "keywords_json"), c.json) << c.title;
    }
}

// Creation takes the remainder by 8, which keeps the sign: 10 gives 2, -3 stays -3 and -8 gives 0.
// Updating takes the low three bits instead, so -3 becomes 5. A negative index gets the colour of
// index 0.
TEST_F(RepositoryGoals, CreatePaletteIndexKeepsItsSignButUpdateMasksIt) {
    struct Case {
        std::optional<std::int64_t> given;
        std::int64_t created;
        std::string createdColor;
        std::int64_t updated;
        std::string updatedColor;
    } cases[] = {
        {10, 2, "#FBBF24", 2, "#FBBF24"},
        {-3, -3, "#34D399", 5, "#818CF8"},
        {-8, 0, "#34D399", 0, "#34D399"},
        {7, 7, "#FB7185", 7, "#FB7185"},
    };
    for (const Case& c : cases) {
        const Goal goal = repo.createGoal("G", {}, c.given, "");
        EXPECT_EQ(goal.paletteIdx, c.created);
        EXPECT_EQ(goal.colorHex, c.createdColor);
        // Passes the original index again, not the stored one, so both rules are applied to the
        // same input.
        const auto updated =
            repo.updateGoal(goal.id, std::nullopt, std::nullopt, c.given, std::nullopt, std::nullopt);
        ASSERT_TRUE(updated);
        EXPECT_EQ(updated->paletteIdx, c.updated);
        EXPECT_EQ(updated->colorHex, c.updatedColor);
    }
}

TEST_F(RepositoryGoals, WithoutAnIndexTheNextAccentFollowsTheLiveCount) {
    for (int i = 0; i < 10; ++i)
        repo.createGoal("G" + std::to_string(i), {}, std::nullopt, "");
    // One tombstoned goal no longer counts.
    repo.deleteGoal(repo.listGoals(true).front().id);
    const Goal goal = repo.createGoal("Tenth", {}, std::nullopt, "");
    // Ten goals less one deleted leave nine live ones, and 9 modulo 8 is 1. The sort order takes
    // the same count without the modulo.
    EXPECT_EQ(goal.paletteIdx, 1);
    EXPECT_EQ(goal.colorHex, "#94A3B8");
    EXPECT_EQ(goal.sortOrder, 9);
}

TEST_F(RepositoryGoals, UpdateKeepsWhatIsNotGivenAndRewritesTheAccent) {
    const Goal goal = repo.createGoal("Old", {"alpha"}, -3, "desc");
    // Values no earlier call has set: if the update fell back to defaults, it would lose "paused"
    // or send a base sequence of 0 instead of 42.
    db->execute("UPDATE goals SET server_seq = 42, status = 'paused' WHERE id = ?", {goal.id});

    const auto updated =
        repo.updateGoal(goal.id, "  New ", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->title, "New");
    EXPECT_EQ(updated->descriptionMd, "desc");
    EXPECT_EQ(updated->keywords, (Strings{"alpha"}));
    EXPECT_EQ(updated->status, "paused");
    EXPECT_EQ(updated->paletteIdx, 5); // stored -3 AND 7
    // The colour changes although no index was given: creation with -3 chose #34D399, and the
    // masked index 5 selects this one. Any update can therefore move the accent of a goal stored
    // with a negative index.
    EXPECT_EQ(updated->colorHex, "#818CF8");
    EXPECT_EQ(updated->sortOrder, 0);

    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].baseServerSeq, 42);
    const nlohmann::json expected = {
        {"id", goal.id},      {"title", "New"},         {"description_md", "desc"},
        {"palette_idx", 5},   {"color_hex", "#818CF8"}, {"keywords_json", "[\"alpha\"]"},
        {"status", "paused"}, {"updated_at", now}};
    EXPECT_EQ(rows[1].payload, expected);

    // An empty keyword list is stored as such: no derivation from the title on update.
    const auto cleared =
        repo.updateGoal(goal.id, std::nullopt, Strings{}, std::nullopt, std::nullopt, "archived");
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(cleared->keywords.empty());
    EXPECT_EQ(column(goal.id, "keywords_json"), "[]");
    EXPECT_EQ(cleared->status, "archived");
}

TEST_F(RepositoryGoals, UpdateOfMissingOrDeletedGoalWritesNothing) {
    const Goal goal = repo.createGoal("G", {}, std::nullopt, "");
    repo.deleteGoal(goal.id);
    // Includes the entries from creating and deleting the goal, so only the three calls below are
    // measured.
    const std::size_t before = outbox().size();
    EXPECT_FALSE(repo.updateGoal(goal.id, "X", std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_FALSE(repo.updateGoal("nope", "X", std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    repo.deleteGoal("nope");
    EXPECT_EQ(outbox().size(), before);
    // Read directly from the table, since the tombstone still holds its title.
    EXPECT_EQ(column(goal.id, "title"), "G");
}

// The status is refused as a database error, and the new title given in the same call must not
// survive it.
TEST_F(RepositoryGoals, InvalidStatusRollsBackTheWholeUpdate) {
    const Goal goal = repo.createGoal("G", {}, std::nullopt, "");
    EXPECT_THROW(repo.updateGoal(goal.id, "X", std::nullopt, std::nullopt, std::nullopt, "someday"),
                 QuilletDatabaseError);
    EXPECT_EQ(column(goal.id, "title"), "G");
    // The one entry is from creating the goal.
    EXPECT_EQ(outbox().size(), 1u);
}

TEST_F(RepositoryGoals, DeleteTombstonesLiveLinksAndRecordsThemBeforeTheGoal) {
    const Goal goal = repo.createGoal("G", {}, std::nullopt, "");
    // The goal and its links have different sequences (9, 3, 4 and 5), so each outbox entry shows
    // whose sequence it carries.
    db->execute("UPDATE goals SET server_seq = 9 WHERE id = ?", {goal.id});
    addItem("i1", "task", "todo");
    addItem("i2", "note", "todo");
    addItem("i3", "task", "todo");
    link("l1", "i1", goal.id, 3);
    link("l2", "i2", goal.id, 4);
    // Already a tombstone, so it must not be queued a second time.
    link("l3", "i3", goal.id, 5, /*deleted=*/true);
    // Drops the entry from creating the goal, so that index 0 below is the first one written by
    // deleteGoal.
    db->execute("DELETE FROM sync_outbox");

    repo.deleteGoal(goal.id);

    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 3u);
    // Links come before the goal, so whoever applies the entries in order detaches the items
    // first.
    EXPECT_EQ(rows[0].tableName, "item_goals");
    EXPECT_EQ(rows[0].recordId, "l1");
    EXPECT_EQ(rows[0].baseServerSeq, 3);
    EXPECT_EQ(rows[1].recordId, "l2");
    EXPECT_EQ(rows[1].baseServerSeq, 4);
    EXPECT_EQ(rows[2].tableName, "goals");
    EXPECT_EQ(rows[2].baseServerSeq, 9);
    const nlohmann::json tombstone = {{"id", goal.id}, {"deleted_at", now}, {"updated_at", now}};
    EXPECT_EQ(rows[2].payload, tombstone);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_goals WHERE deleted_at IS NULL"), 0);
    EXPECT_TRUE(repo.listGoals(true).empty());
    // Only the links go; the three items stay live.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM items WHERE deleted_at IS NULL"), 3);
}

TEST_F(RepositoryGoals, ListFiltersStatusAndCountsOnlyLiveLinksOfLiveItems) {
    const Goal active = repo.createGoal("Active", {}, std::nullopt, "");
    const Goal paused = repo.createGoal("Paused", {}, std::nullopt, "");
    // New goals start as active, so another status takes an update.
    repo.updateGoal(paused.id, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "paused");

    // Seven rows vary kind and status with everything live. The last two are open tasks that
    // differ only in a deleted item or a deleted link, and neither may count.
    struct Linked {
        const char* kind;
        const char* status;
        bool itemDeleted, linkDeleted;
    } linked[] = {
        {"task", "todo", false, false},     {"task", "waiting", false, false}, {"task", "done", false, false},
        {"task", "archived", false, false}, {"note", "todo", false, false},    {"note", "done", false, false},
        {"note", "archived", false, false}, {"task", "todo", true, false},     {"task", "todo", false, true},
    };
    int n = 0;
    for (const Linked& l : linked) {
        const std::string id = "i" + std::to_string(++n);
        addItem(id, l.kind, l.status, l.itemDeleted);
        link("l" + id, id, active.id, 0, l.linkDeleted);
    }

    const auto activeOnly = repo.listGoals(false);
    ASSERT_EQ(activeOnly.size(), 1u);
    EXPECT_EQ(activeOnly[0].id, active.id);
    EXPECT_EQ(activeOnly[0].openTasks, 2);
    EXPECT_EQ(activeOnly[0].waitingTasks, 1);
    EXPECT_EQ(activeOnly[0].doneTasks, 1);
    EXPECT_EQ(activeOnly[0].noteCount, 2);

    const auto all = repo.listGoals(true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].id, paused.id);
    // A goal without links is still listed. Counts cannot be negative, so a sum of 0 means each of
    // them is 0.
    EXPECT_EQ(all[1].openTasks + all[1].waitingTasks + all[1].doneTasks + all[1].noteCount, 0);
}

} // namespace
} // namespace quillet
