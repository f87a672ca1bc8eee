/*
 * Checks which items the repository puts on a list, in what order, and that counts, heads and
 * single-item questions agree with that list. Rows go straight into the database, past the
 * repository, so a test can store stamps and states of its own choosing, and their ids are then
 * compared with what queryItems returns. The clock is fixed because the today list depends on the
 * local day of the clock's zone. Three inputs steer a query: a pill, a goal with its sub-filter,
 * and a search text; a goal or a search takes over from the pill, and the tests fix which rules
 * remain in force.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <unicode/simpletz.h>

#include "quillet/clock.h"
#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/repository.h"
#include "support/item_rows.h"
#include "support/repository_fixture.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::ItemRow;
using ::testing::UnorderedElementsAreArray;

// 2025-02-03T04:05:06.789Z, 11:05 in Jakarta (UTC+7): the local day is 2025-02-03, which runs
// from 2025-02-02T17:00Z to 2025-02-03T17:00Z.
constexpr Instant clockNow = 1738555506.789;
// A bare local date, in the form target_date holds, while the three constants below are UTC
// stamps. The first two lie on either side of 17:00Z, so a test that compared UTC dates would put
// both on Feb 2 and fail.
constexpr const char* today = "2025-02-03";
constexpr const char* earlyToday = "2025-02-02T17:30:00.000Z";    // 00:30 local, still Feb 2 in UTC
constexpr const char* lateYesterday = "2025-02-02T16:30:00.000Z"; // 23:30 local on Feb 2
// 09:00 local on Feb 2, so this stamp is a day old in Jakarta and in UTC alike.
constexpr const char* yesterday = "2025-02-02T02:00:00.000Z";

// The cases rely on the defaults of ItemRow: a row given only an id is an open task whose creation
// stamp falls on the local day of the fixed clock, so it shows on the today list. Changing those
// defaults would change what many expectations below mean.
class RepositoryLists : public testing::RepositoryFixture {
protected:
    RepositoryLists() : RepositoryFixture(clockNow) {}

    // Writes the row without asking the repository, so no rule of createItem or of a status change
    // touches the values under test.
    void insert(const ItemRow& row) { testing::insertItemRow(*db, row); }

    // Keeps the order of the items, so a caller can check order with ElementsAre or ignore it with
    // UnorderedElementsAreArray.
    std::vector<std::string> ids(const std::vector<Item>& items) {
        std::vector<std::string> out;
        for (const Item& item : items)
            out.push_back(item.id);
        return out;
    }
    // Takes its arguments in another order than queryItems. A goalId of nullopt means no goal at
    // all, whereas an empty string is passed on as given and behaves differently on the today
    // list.
    std::vector<std::string> list(PillFilter pill, bool showDone = false,
                                  const std::optional<std::string>& goalId = std::nullopt,
                                  GoalSubFilter sub = GoalSubFilter::all, const std::string& search = "") {
        return ids(repo.queryItems(pill, goalId, sub, search, showDone));
    }
    // Passes showDone as false, yet the search tests expect done items in the result, because a
    // search text lifts both that flag and the pill.
    std::vector<std::string> search(const std::string& text, PillFilter pill = PillFilter::all) {
        return ids(repo.queryItems(pill, std::nullopt, GoalSubFilter::all, text, false));
    }

    // One live item per kind and status, plus a tombstoned one, all linked to goal g1.
    void insertEveryStatus() {
        testing::insertGoalRow(*db, "g1");
        testing::insertGoalRow(*db, "g2");
        // The ids spell out kind and status, so t-wait is a waiting task, and the expected lists
        // can be read without looking back here. All the titles start with Alpha so that a search
        // for that word matches by text whatever the status.
        for (const auto& [id, kind, status] :
             std::vector<std::array<std::string, 3>>{{"t-todo", "task", "todo"},
                                                     {"t-wait", "task", "waiting"},
                                                     {"t-done", "task", "done"},
                                                     {"t-arch", "task", "archived"},
                                                     {"n-todo", "note", "todo"},
                                                     {"n-done", "note", "done"},
                                                     {"n-arch", "note", "archived"}}) {
            insert({.id = id, .kind = kind, .title = "Alpha " + id, .status = status});
            testing::linkItemToGoal(*db, id, "g1");
        }
        insert({.id = "t-gone", .title = "Alpha gone", .deletedAt = "t"});
        testing::linkItemToGoal(*db, "t-gone", "g1");
        // Items outside g1: another goal's, and one whose g1 link is tombstoned.
        insert({.id = "other", .title = "Alpha other"});
        testing::linkItemToGoal(*db, "other", "g2");
        insert({.id = "unlinked", .title = "Alpha unlinked"});
        // The last argument stores the link as tombstoned. The item therefore belongs on the lists
        // outside a goal but must not appear under g1.
        testing::linkItemToGoal(*db, "unlinked", "g1", true);
    }
};

// Walks through combinations of goal, pill, sub-filter and showDone over one set of rows. Nothing
// is written between cases, so their order does not matter.
TEST_F(RepositoryLists, PillAndGoalFiltersSelectByKindAndStatus) {
    insertEveryStatus();
    struct Case {
        std::optional<std::string> goalId;
        PillFilter pill;
        GoalSubFilter sub;
        bool showDone;
        std::vector<std::string> expected;
    };
    // What the all pill shows by default: open tasks and notes, from any goal or none. Done and
    // archived rows are left out, and so is the tombstoned one.
    const std::vector<std::string> open{"t-todo", "t-wait", "n-todo", "other", "unlinked"};
    // showDone adds done rows to the all and task pills, and inside a goal to the sub-filter all.
    // The note pill lists done notes even when the flag is false, and the task sub-filter leaves
    // t-done out even when it is true. Archived rows appear only under the archived pill, and an
    // unknown goal gives an empty list, not an error.
    const std::vector<Case> cases{
        {{}, PillFilter::all, GoalSubFilter::all, false, open},
        {{},
         PillFilter::all,
         GoalSubFilter::all,
         true,
         {"t-todo", "t-wait", "n-todo", "other", "unlinked", "t-done", "n-done"}},
        {{}, PillFilter::task, GoalSubFilter::all, false, {"t-todo", "t-wait", "other", "unlinked"}},
        {{}, PillFilter::task, GoalSubFilter::all, true, {"t-todo", "t-wait", "other", "unlinked", "t-done"}},
        {{}, PillFilter::note, GoalSubFilter::all, false, {"n-todo", "n-done"}},
        {{}, PillFilter::waiting, GoalSubFilter::all, false, {"t-wait"}},
        {{}, PillFilter::done, GoalSubFilter::all, false, {"t-done", "n-done"}},
        {{}, PillFilter::archived, GoalSubFilter::all, true, {"t-arch", "n-arch"}},
        // The sub-filter decides inside a goal; the pill plays no part.
        {"g1", PillFilter::archived, GoalSubFilter::all, false, {"t-todo", "t-wait", "n-todo"}},
        {"g1",
         PillFilter::today,
         GoalSubFilter::all,
         true,
         {"t-todo", "t-wait", "n-todo", "t-done", "n-done"}},
        {"g1", PillFilter::all, GoalSubFilter::task, true, {"t-todo", "t-wait"}},
        {"g1", PillFilter::all, GoalSubFilter::note, false, {"n-todo", "n-done"}},
        {"g1", PillFilter::all, GoalSubFilter::waiting, false, {"t-wait"}},
        {"g1", PillFilter::all, GoalSubFilter::done, false, {"t-done", "n-done"}},
        {"g2", PillFilter::all, GoalSubFilter::all, false, {"other"}},
        {"nope", PillFilter::all, GoalSubFilter::all, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.goalId.value_or("-") << " " << c.pill << " " << c.sub << " " << c.showDone);
        // Compared without regard to order, since this test is about membership; the sort has a
        // test of its own.
        EXPECT_THAT(list(c.pill, c.showDone, c.goalId, c.sub), UnorderedElementsAreArray(c.expected));
    }
}

// A count is the length of the list for the same arguments, and a head its first items of each
// kind in its order, through goals, searches and the day; equal items (same stamp, priority and
// pin) keep one order.
TEST_F(RepositoryLists, CountsAndHeadsFollowTheLists) {
    insertEveryStatus();
    insert({.id = "today-note", .kind = "note", .title = "Beta note", .createdAt = earlyToday});
    insert({.id = "yesterday-task", .title = "Beta task", .createdAt = lateYesterday});
    insert({.id = "dated", .title = "Beta dated", .targetDate = today});
    // The three pairs share stamp, priority and pin, and are inserted as c, a, b, which is neither
    // ascending nor descending by id. If ties had no fixed order, the list, the head and
    // itemPrecedes could each settle them differently and the comparisons below would fail.
    for (const char* id : {"same-c", "same-a", "same-b"}) {
        insert({.id = std::string(id) + "-task", .title = "Alpha beta", .createdAt = earlyToday});
        insert({.id = std::string(id) + "-note", .kind = "note", .title = "Alpha beta", .createdAt = earlyToday});
        testing::linkItemToGoal(*db, std::string(id) + "-task", "g1");
    }
    struct Case {
        std::optional<std::string> goalId;
        PillFilter pill;
        GoalSubFilter sub;
        std::string search;
        bool showDone;
    };
    // Besides plain pills the cases cover a search with blanks around it, a search of punctuation
    // alone, and an empty goal id, where the today test is switched off. In each of these the
    // count, the head and the single-item test must take the same branch as the list.
    const std::vector<Case> cases{
        {{}, PillFilter::all, GoalSubFilter::all, "", false},
        {{}, PillFilter::all, GoalSubFilter::all, "", true},
        {{}, PillFilter::waiting, GoalSubFilter::all, "", false},
        {{}, PillFilter::done, GoalSubFilter::all, "", false},
        {{}, PillFilter::archived, GoalSubFilter::all, "", false},
        {{}, PillFilter::today, GoalSubFilter::all, "", false},
        {{}, PillFilter::today, GoalSubFilter::all, "", true},
        {{}, PillFilter::all, GoalSubFilter::all, "alpha", false},
        {{}, PillFilter::today, GoalSubFilter::all, " beta ", false},
        {{}, PillFilter::all, GoalSubFilter::all, "--", false},
        {"g1", PillFilter::all, GoalSubFilter::all, "", false},
        {"g1", PillFilter::all, GoalSubFilter::done, "", false},
        {"g1", PillFilter::all, GoalSubFilter::all, "alpha", false},
        {"", PillFilter::today, GoalSubFilter::all, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.goalId.value_or("-") << " " << c.pill << " " << c.sub << " '"
                                          << c.search << "' " << c.showDone);
        // The full list is the reference; the other methods are compared with it rather than with
        // hand-written results.
        const auto items = repo.queryItems(c.pill, c.goalId, c.sub, c.search, c.showDone);
        EXPECT_EQ(repo.countItems(c.pill, c.goalId, c.sub, c.search, c.showDone), std::int64_t(items.size()));
        // Zero asks for an empty head, one and two cut into the longer lists, and 100 is more than
        // the test has rows, so that head must equal the whole list.
        for (const std::size_t perKind : {0, 1, 2, 100}) {
            SCOPED_TRACE(perKind);
            std::vector<Item> head;
            std::size_t tasks = 0, notes = 0;
            // Builds the expected head by walking the list with one counter per kind. With perKind
            // 1 and a list of task, task, note, the counters reach 1, 2 and 1, so the first and
            // third items stay and keep their order.
            for (const Item& item : items)
                if (++(item.kind == ItemKind::note ? notes : tasks) <= perKind) head.push_back(item);
            EXPECT_EQ(repo.queryItemsHead(c.pill, c.goalId, c.sub, c.search, c.showDone, perKind), head);
            EXPECT_EQ(repo.queryItemsHeadIds(c.pill, c.goalId, c.sub, c.search, c.showDone, perKind), ids(head));
        }
        // One item at a time: on the list exactly when the list holds it (tombstones and unknown
        // ids never), and each before the next in the list's order.
        const std::vector<std::string> listed = ids(items);
        // Candidates for the membership question: the live items that are not archived come from a
        // query.
        std::vector<std::string> every = ids(repo.queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true));
        // The query above leaves these four out, so they are added by hand. The archived pair is
        // on the list for the archived pill, while the tombstoned and the unknown id must be
        // refused in each case.
        every.insert(every.end(), {"t-arch", "n-arch", "t-gone", "no-such-item"});
        for (const std::string& id : every) {
            EXPECT_EQ(repo.isItemOnList(id, c.pill, c.goalId, c.sub, c.search, c.showDone),
                      std::find(listed.begin(), listed.end(), id) != listed.end())
                << id;
        }
        // Compares neighbours in both directions, so two items that precede each other, or neither
        // of which precedes the other, are caught. Starting at 1 skips lists with fewer than two
        // items and avoids computing size minus one on an empty list.
        for (std::size_t i = 1; i < listed.size(); ++i) {
            EXPECT_TRUE(repo.itemPrecedes(listed[i - 1], listed[i])) << listed[i - 1] << " " << listed[i];
            EXPECT_FALSE(repo.itemPrecedes(listed[i], listed[i - 1])) << listed[i] << " " << listed[i - 1];
        }
    }
}

// Each row would come out elsewhere if its deciding key were ranked lower. The done row is pinned
// and urgent and still comes last; the pin lifts a normal item from 2020 above an urgent one from
// 2024; urgent and high share a stamp, so priority alone parts them; the two normal rows differ
// only by stamp, and the newer leads.
TEST_F(RepositoryLists, OrderIsDoneLastThenPinnedThenPriorityThenNewest) {
    insert({.id = "done-urgent", .status = "done", .priority = "urgent", .pinned = true});
    insert({.id = "old-normal", .createdAt = "2025-01-01T00:00:00.000Z"});
    insert({.id = "new-normal", .createdAt = "2025-01-02T00:00:00.000Z"});
    insert({.id = "high", .priority = "high", .createdAt = "2024-01-01T00:00:00.000Z"});
    insert({.id = "urgent", .priority = "urgent", .createdAt = "2024-01-01T00:00:00.000Z"});
    insert({.id = "pinned-normal", .pinned = true, .createdAt = "2020-01-01T00:00:00.000Z"});
    EXPECT_THAT(list(PillFilter::all, true),
                ElementsAre("pinned-normal", "urgent", "high", "new-normal", "old-normal", "done-urgent"));
}

TEST_F(RepositoryLists, ItemsComeBackHydratedWithTheirCategory) {
    insert({.id = "a", .title = "Bayar tagihan"});
    // Sets the category by SQL, since the row helper is not given one here. The test inserts no
    // category either, so a newly opened database must already hold this id under the name checked
    // below.
    db->execute("UPDATE items SET category_id = '01900000-0000-7000-8000-000000000001' WHERE id = 'a'");
    testing::insertGoalRow(*db, "g1");
    testing::linkItemToGoal(*db, "a", "g1");
    const auto items = repo.queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", false);
    // An assertion rather than an expectation, because the lines after it index the first element.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].categoryName, "finance");
    ASSERT_EQ(items[0].goals.size(), 1u);
    EXPECT_EQ(items[0].goals[0].id, "g1");
}

TEST_F(RepositoryLists, SearchMatchesWordPrefixesOfEveryTermInAnyColumn) {
    // The rows differ in where the two words stand: together in the title, split between title and
    // body, in the raw text alone, or only one of them present. The last three add a status or a
    // tombstone to a title that would match.
    insert({.id = "kopi-senja", .title = "Kopi Senja"});
    insert({.id = "split", .title = "Beli kopi", .bodyMd = "untuk senja nanti"});
    insert({.id = "kopi-only", .title = "Kopi pagi"});
    insert({.id = "inside", .title = "Ekopi asenja"}); // terms inside words do not match
    // Matches kop although the stored word has an accent and capitals, and sen because senjakala
    // starts with it, so the search ignores case and accents as well as word endings.
    insert({.id = "raw", .title = "x", .rawText = "KÓPI di senjakala"});
    insert({.id = "archived", .title = "Kopi Senja lama", .status = "archived"});
    insert({.id = "done", .title = "Kopi senja kemarin", .status = "done"});
    insert({.id = "deleted", .title = "Kopi Senja dihapus", .deletedAt = "t"});

    // Both terms must be met, which drops kopi-only. The done row is found without showDone, while
    // the archived and deleted rows stay out.
    EXPECT_THAT(search("kop sen"), UnorderedElementsAreArray({"kopi-senja", "split", "raw", "done"}));
    // Quotes, brackets and the star add nothing to the two words, so the result equals the one
    // above. The waiting pill is passed to show that a search ignores it, as none of the rows
    // found is waiting.
    EXPECT_THAT(search("  \"Kopi\" (senja*)  ", PillFilter::waiting),
                UnorderedElementsAreArray({"kopi-senja", "split", "raw", "done"}));
    // Line breaks and tabs part terms just as blanks do. The row with kopi and pagi lacks senja,
    // and the rows with kopi and senja lack pagi, so three required terms leave nothing.
    EXPECT_THAT(search("senja\nkopi\tpagi"), IsEmpty());
    EXPECT_THAT(search("pagi"), ElementsAre("kopi-only"));
}

// A pasted text is searched by its first distinct terms, so it answers at once; what those terms
// find is what the whole text would find or more, never less.
TEST_F(RepositoryLists, PastedSearchTextsAreSearchedByTheirFirstDistinctTerms) {
    // The query of seven words further down has five distinct terms, k, ko, kop, kopi and s; the
    // second kop does not count again, and nowhere is the sixth and falls away. Only Kopi Senja
    // has a word starting with s next to one starting with kopi, so it is the single result.
    insert({.id = "kopi-senja", .title = "Kopi Senja"});
    insert({.id = "kopi-only", .title = "Kopi pagi"});
    insert({.id = "teh", .title = "Teh"});
    std::string pasted;
    // 25,000 characters that hold one distinct term.
    for (int i = 0; i < 5000; ++i) pasted += "kopi ";
    EXPECT_THAT(search(pasted), UnorderedElementsAreArray(search("kopi")));
    // senja is word 5001 but only the second distinct term, so it still counts. A limit on words
    // or characters taken from the start would lose it and return kopi-only as well.
    EXPECT_THAT(search(pasted + "senja"), ElementsAre("kopi-senja"));
    // Terms after the first five distinct ones are not looked for.
    EXPECT_THAT(search("k ko kop kopi kop s nowhere"), ElementsAre("kopi-senja"));
    // A long word is looked for by its start.
    std::string word, longer;
    // The stored word has 80 characters and the one searched for has 200. A prefix longer than the
    // word cannot match it, so the hit shows that the term is cut to 80 characters or fewer.
    for (int i = 0; i < 20; ++i) word += "kopi";
    for (int i = 0; i < 50; ++i) longer += "kopi";
    insert({.id = "long", .title = word});
    EXPECT_THAT(search(longer), ElementsAre("long"));
}

TEST_F(RepositoryLists, SearchTextsThatCouldBeSyntaxStayPlainWords) {
    // This title really contains the word OR, which lets a case tell a searched word from an
    // operator: as a word it matches here and not in the row below.
    insert({.id = "a", .title = "Rapat - tim OR dev"});
    insert({.id = "b", .title = "Rapat keuangan", .status = "done"});
    insert({.id = "c", .kind = "note", .title = "Catatan"});
    insert({.id = "arch", .title = "Rapat tim", .status = "archived"});
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    // Operator names are looked for as words, so NOT rapat needs a word that starts with not and
    // finds none. The text with OR between quotes needs tim, or and catatan in one row, and no row
    // has all three. c:catatan finds nothing although Catatan starts with both c and catatan, so
    // the colon neither names a column nor yields two independent terms.
    const std::vector<Case> cases{
        // Nothing left to match: every live item that is not archived, done included.
        {R"("'*())", {"a", "b", "c"}},
        {"-", {"a", "b", "c"}},
        // Pieces without a word character drop out instead of emptying the search.
        {"rapat - tim", {"a"}},
        {"rapat OR", {"a"}},
        {"NOT rapat", {}},
        {R"(tim" OR "catatan)", {}},
        {"c:catatan", {}},
        {"'; DROP TABLE items; --", {}},
        {"rap*at", {"a", "b"}},
        {"NEAR(rapat tim)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The archived pill makes a lost search visible: if a text were treated as blank, the
        // result would be arch alone. Punctuation on its own still counts as a search and so gives
        // the three rows that are not archived.
        EXPECT_THAT(search(c.text, PillFilter::archived), UnorderedElementsAreArray(c.expected));
    }
    // All four rows, the archived one included, must have outlived the text that reads as a DROP
    // statement.
    EXPECT_EQ(db->queryOne("SELECT COUNT(*) AS n FROM items")->intOrZero("n"), 4);
}

TEST_F(RepositoryLists, BlankSearchIsNoSearch) {
    insert({.id = "open"});
    insert({.id = "arch", .status = "archived"});
    // The three escaped bytes are U+2028, the Unicode line separator, so blank means more than
    // ASCII white space. Here the pill stays in charge and picks the archived row, unlike a search
    // for a lone dash, which would return the open one.
    EXPECT_THAT(search(" \n\t\xE2\x80\xA8 ", PillFilter::archived), ElementsAre("arch"));
}

// Inside a goal a search adds done items to the sub-filter all, even with showDone false. It does
// not widen the task sub-filter, which leaves t-done out even with showDone true. Archived,
// foreign and unlinked rows also carry the word alpha and must still be missing.
TEST_F(RepositoryLists, SearchInsideAGoalKeepsItsSubFilterAndShowsDone) {
    insertEveryStatus();
    EXPECT_THAT(list(PillFilter::all, false, "g1", GoalSubFilter::all, "alpha"),
                UnorderedElementsAreArray({"t-todo", "t-wait", "n-todo", "t-done", "n-done"}));
    EXPECT_THAT(list(PillFilter::all, true, "g1", GoalSubFilter::task, "alpha"),
                UnorderedElementsAreArray({"t-todo", "t-wait"}));
    EXPECT_THAT(list(PillFilter::all, false, "g1", GoalSubFilter::done, "alpha"),
                UnorderedElementsAreArray({"t-done", "n-done"}));
}

TEST_F(RepositoryLists, DeletedItemLeavesSearchAndComesBackWhenRestored) {
    // Created through the repository instead of the row helper, because deleteItem and restoreItem
    // are to act on an item as the program itself stores it.
    const Item item =
        repo.createItem("Kopi Senja", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
    ASSERT_TRUE(repo.deleteItem(item.id));
    EXPECT_THAT(search("kopi"), IsEmpty());
    EXPECT_THAT(list(PillFilter::all), IsEmpty());
    ASSERT_TRUE(repo.restoreItem(item.id));
    // Uses two terms, the second a prefix, to show that the restored text can be searched again
    // and not just listed.
    EXPECT_THAT(search("kopi sen"), ElementsAre(item.id));
}

TEST_F(RepositoryLists, TodayKeepsWhatBelongsToTheLocalDay) {
    // One row with its two expected answers: whether the today list holds it with showDone false,
    // and whether it does with showDone true.
    struct Case {
        ItemRow row;
        bool listed;
        bool listedWithDone;
    };
    // The rule depends on the row. An open task with a target date goes by that date alone, so a
    // pin does not help tomorrow's task, and an empty date is still a date that is not today.
    // Without a target date, the local day of creation or a pin places it. A note goes by its
    // creation day and ignores pin and target. A done task goes by completedAt, or by updatedAt
    // when there is no completion stamp; an empty stamp is not a missing one and keeps the row
    // off.
    const std::vector<Case> cases{
        {{.id = "undated-today"}, true, true},
        {{.id = "undated-early-local", .createdAt = earlyToday}, true, true},
        {{.id = "undated-late-yesterday", .createdAt = lateYesterday}, false, false},
        {{.id = "undated-old-pinned", .pinned = true, .createdAt = yesterday}, true, true},
        {{.id = "waiting-today", .status = "waiting"}, true, true},
        {{.id = "dated-today-old", .targetDate = today, .createdAt = yesterday}, true, true},
        {{.id = "dated-tomorrow-pinned", .targetDate = "2025-02-04", .pinned = true}, false, false},
        {{.id = "dated-empty", .targetDate = ""}, false, false},
        {{.id = "note-today", .kind = "note"}, true, true},
        {{.id = "note-old-pinned-dated",
          .kind = "note",
          .targetDate = today,
          .pinned = true,
          .createdAt = yesterday},
         false,
         false},
        {{.id = "done-today", .status = "done", .completedAt = earlyToday, .createdAt = yesterday},
         false,
         true},
        {{.id = "done-yesterday", .status = "done", .targetDate = today, .completedAt = yesterday},
         false,
         false},
        {{.id = "done-unstamped", .status = "done", .createdAt = yesterday, .updatedAt = earlyToday},
         false,
         true},
        {{.id = "done-empty-stamp", .status = "done", .completedAt = ""}, false, false},
        {{.id = "archived-today", .status = "archived"}, false, false},
    };
    // Both expectations are gathered while the rows go in, so the two queries run over the full
    // set and each row also has to stay clear of the others' results.
    std::vector<std::string> listed, listedWithDone;
    for (const Case& c : cases) {
        insert(c.row);
        if (c.listed) listed.push_back(c.row.id);
        if (c.listedWithDone) listedWithDone.push_back(c.row.id);
    }
    EXPECT_THAT(list(PillFilter::today), UnorderedElementsAreArray(listed));
    EXPECT_THAT(list(PillFilter::today, true), UnorderedElementsAreArray(listedWithDone));
}

// The extra last argument replaces the day compared against, here with Feb 2, but not the zone.
// note-early-today is stamped Feb 2 in UTC and Feb 3 in Jakarta, so its absence shows that stamps
// are still turned into local days first.
TEST_F(RepositoryLists, GivenTodayMovesOnlyTheDayComparedAgainst) {
    insert({.id = "note-late-yesterday", .kind = "note", .createdAt = lateYesterday});
    insert({.id = "note-early-today", .kind = "note", .createdAt = earlyToday});
    insert({.id = "dated", .targetDate = "2025-02-02"});
    // Stamps are still read in Jakarta time: 16:30Z on Feb 2 is 23:30 local on Feb 2.
    EXPECT_THAT(
        ids(repo.queryItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", false, "2025-02-02")),
        UnorderedElementsAreArray({"note-late-yesterday", "dated"}));
}

TEST_F(RepositoryLists, TodayFollowsTheClocksZone) {
    insert({.id = "note", .kind = "note", .createdAt = earlyToday});
    // Shares the database with the fixture's repository and differs only in zone. The stamp at
    // 17:30Z is Feb 2 in UTC, where the clock already reads Feb 3, so the note is not from today
    // there, though it is in Jakarta.
    QuilletRepository utc{db, Clock::fixed(clockNow, "UTC")};
    EXPECT_THAT(ids(utc.queryItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", false)),
                IsEmpty());
    EXPECT_THAT(list(PillFilter::today), ElementsAre("note"));
}

TEST_F(RepositoryLists, EmptyGoalOrSearchTurnsTheTodayTestOff) {
    insert({.id = "old-note", .kind = "note", .title = "Kopi", .createdAt = yesterday});
    insert({.id = "tomorrow", .title = "Kopi", .targetDate = "2025-02-04"});
    insert({.id = "done", .title = "Kopi", .status = "done", .completedAt = yesterday});
    insert({.id = "arch", .title = "Kopi", .status = "archived"});
    // An empty goal id does not look for a goal, but it does end the day test: items from
    // yesterday and for tomorrow appear. Done and archived rows stay hidden because showDone is
    // false and no search is given.
    EXPECT_THAT(list(PillFilter::today, false, ""), UnorderedElementsAreArray({"old-note", "tomorrow"}));
    // With a search the day test is off too, and the done row joins the result; the archived one
    // still does not.
    EXPECT_THAT(list(PillFilter::today, false, std::nullopt, GoalSubFilter::all, "kopi"),
                UnorderedElementsAreArray({"old-note", "tomorrow", "done"}));
    // The control: with neither goal nor search, none of the four rows belongs to the day.
    EXPECT_THAT(list(PillFilter::today), IsEmpty());
}

TEST_F(RepositoryLists, NoteCapturedOnAnEarlierDayLeavesToday) {
    // A second repository on the same database, one day back in the same zone, so its now is 11:05
    // local on Feb 2. The note gets its stamp from that clock when it is created.
    QuilletRepository earlier{db, Clock::fixed(clockNow - 86400, "Asia/Jakarta")};
    const Item note =
        earlier.createItem("Ide buku", "Ide buku", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    EXPECT_THAT(ids(earlier.queryItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", false)),
                ElementsAre(note.id));
    EXPECT_THAT(list(PillFilter::today), IsEmpty());
    // The note has left only the today list; the note pill still holds it.
    EXPECT_THAT(list(PillFilter::note), ElementsAre(note.id));
}

// The list statement narrows the rows by index before the day test; whatever the zone and however
// a stamp is written, it must never drop a row the day test keeps. Stamps one minute either side
// of each local midnight around today, in the zones furthest ahead of and behind UTC, written in
// UTC and with offsets, with and without "Z", fractions and colons, and after a leading blank.
TEST_F(RepositoryLists, TodayCandidatesCoverEveryStampFormAtDayAndZoneEdges) {
    constexpr Instant midnightUTC = 1738540800.0; // 2025-02-03T00:00:00Z
    // Writes an instant with a numeric offset by shifting it, printing it as if it were UTC and
    // replacing the closing Z. Midnight UTC with 330 minutes becomes
    // 2025-02-03T05:30:00.000+05:30, which names the same instant.
    const auto withOffset = [](Instant instant, int minutes) {
        // The wall time at that offset, written with it.
        std::string text = QuilletIDs::utcNowISO(instant + minutes * 60.0);
        text.pop_back();
        if (minutes == 0) return text + "Z";
        // The sign is taken before the division, so that both parts are formed from a positive
        // number: -1439 gives a minus, then 23 and 59.
        char sign = minutes < 0 ? '-' : '+';
        const int magnitude = std::abs(minutes);
        const auto twoDigits = [](int value) { return std::string{char('0' + value / 10), char('0' + value % 10)}; };
        return text + sign + twoDigits(magnitude / 60) + ":" + twoDigits(magnitude % 60);
    };
    // Cutting at 19 characters keeps the text up to the seconds and drops the fraction. Offsets
    // near a full day matter most for narrowing by text: 00:01Z on Feb 3 written with -23:59
    // starts with 2025-02-02T00:02, so the written date can be a day away from the UTC one. The
    // leading blanks sort before the digits in one form and after them in the other.
    const std::vector<std::function<std::string(Instant)>> forms{
        [](Instant t) { return QuilletIDs::utcNowISO(t); },
        [](Instant t) { return QuilletIDs::utcNowISO(t).substr(0, 19) + "Z"; },
        [](Instant t) { return QuilletIDs::utcNowISO(t).substr(0, 19) + "z"; },
        [&](Instant t) { return withOffset(t, 14 * 60); },
        [&](Instant t) { return withOffset(t, -12 * 60); },
        [&](Instant t) { return withOffset(t, 5 * 60 + 30); },
        [&](Instant t) { return withOffset(t, -(23 * 60 + 59)); },
        [&](Instant t) { return withOffset(t, 23 * 60 + 59).substr(0, 19) + "+2359"; },
        [](Instant t) { return " " + QuilletIDs::utcNowISO(t); },
        [](Instant t) { return "\xE3\x80\x80" + QuilletIDs::utcNowISO(t); }, // ideographic space
    };
    // Named zones are tested by day in SQL; a zone SQL cannot make from its name (an unknown
    // name, or a known name with other rules) keeps the wider candidates.
    struct Zone {
        const char* trace;
        // Must equal the real offset of the zone beside it, because the midnights are worked out
        // from this number and not from the zone object.
        int offsetMinutes;
        std::shared_ptr<const icu::TimeZone> zone;
    };
    // Etc/GMT+12 lies twelve hours behind UTC, as the sign in such names is reversed. The last
    // entry borrows that name for a zone fourteen hours ahead, so code that went by the name alone
    // would be 26 hours out.
    const std::vector<Zone> zones{
        {"Pacific/Kiritimati", 14 * 60, timeZoneNamed("Pacific/Kiritimati")},
        {"Etc/GMT+12", -12 * 60, timeZoneNamed("Etc/GMT+12")},
        {"unknown name", 14 * 60, std::make_shared<icu::SimpleTimeZone>(14 * 3600 * 1000, "Quillet/Kiritimati")},
        {"known name, other rules", 14 * 60, std::make_shared<icu::SimpleTimeZone>(14 * 3600 * 1000, "Etc/GMT+12")},
    };
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.trace);
        // A new database for each zone, since the numbered ids start again at 0 and rows from
        // another zone would spoil the comparison.
        auto zoneDb = std::make_shared<QuilletDatabase>(":memory:");
        // The instant at which Feb 3 begins locally. Fourteen hours ahead of UTC that is 10:00Z on
        // Feb 2, and twelve hours behind it is 12:00Z on Feb 3.
        const Instant localMidnight = midnightUTC - zone.offsetMinutes * 60.0;
        const Instant now = localMidnight + 12 * 3600.0;
        // The clock's callbacks capture by value, and the copied Zone holds a shared pointer, so
        // the time zone lives as long as the clock that hands it out.
        QuilletRepository zoned{zoneDb, Clock{[now] { return now; }, [zone] { return zone.zone; }}};
        const auto icuZone = zone.zone;

        std::vector<std::string> kept, keptWithDone;
        std::int64_t doneTasksKept = 0;
        int n = 0;
        // Inserts the row first and only then decides whether it is expected, so the rows that do
        // not belong are in the table too and could be returned wrongly. The expectation comes
        // from converting the stamp with utcISOToLocalDate, independently of how the list
        // statement narrows its rows.
        const auto add = [&](const ItemRow& row, const std::string& stamp, bool doneOnly) {
            testing::insertItemRow(*zoneDb, row);
            if (QuilletIDs::utcISOToLocalDate(stamp, *icuZone) != today) return;
            if (!doneOnly) kept.push_back(row.id);
            // The rows passed with doneOnly are all done tasks, so this total can be compared with
            // countDoneToday.
            if (doneOnly) ++doneTasksKept;
            keptWithDone.push_back(row.id);
        };
        // The midnights that begin yesterday, today, tomorrow and the day after. Of the eight
        // instants built from them, two lie within the local day: a minute after it begins and a
        // minute before it ends.
        for (const Instant edge :
             {localMidnight - 86400.0, localMidnight, localMidnight + 86400.0, localMidnight + 2 * 86400.0}) {
            for (const Instant at : {edge - 60.0, edge + 60.0}) { // 23:59 and 00:01 local
                for (const auto& form : forms) {
                    const std::string stamp = form(at);
                    // The four rows made from one stamp share a number and are told apart by their
                    // prefix.
                    const std::string id = std::to_string(n++);
                    add({.id = "note" + id, .kind = "note", .createdAt = stamp}, stamp, false);
                    add({.id = "task" + id, .createdAt = stamp}, stamp, false);
                    add({.id = "done" + id, .status = "done", .completedAt = stamp, .createdAt = stamp},
                        stamp, true);
                    // A done task without a completion stamp, which is placed by updatedAt, so
                    // that column needs the same wide net as completedAt.
                    add({.id = "undone" + id, .status = "done", .createdAt = stamp, .updatedAt = stamp},
                        stamp, true);
                }
            }
        }
        // Texts that do not parse count by their first ten characters; a stamp is read up to its
        // first NUL and as valid UTF-8.
        add({.id = "text-today", .kind = "note", .createdAt = std::string(today) + " 23:59"},
            std::string(today) + " 23:59", false);
        // The same unparsable shape with tomorrow's date, so the ten-character rule is also seen
        // to keep a row out.
        add({.id = "text-other", .kind = "note", .createdAt = "2025-02-04 00:01"}, "2025-02-04 00:01", false);
        // The explicit length is needed because a string built from the literal alone would end at
        // the NUL and lose the x.
        const std::string nulStamp = QuilletIDs::utcNowISO(localMidnight + 60.0) + std::string("\0x", 2);
        // Does not go through add, because the expected answer is written by hand: read up to the
        // NUL, the stamp is 00:01 local on Feb 3, so the note belongs to both lists.
        testing::insertItemRow(*zoneDb, {.id = "nul", .kind = "note", .createdAt = nulStamp});
        kept.push_back("nul");
        keptWithDone.push_back("nul");
        // The row stores an invalid byte, while the expectation is worked out from the text with
        // U+FFFD in its place, which is how the stored stamp is read. The first ten characters are
        // today's date either way.
        add({.id = "bad-utf8", .kind = "note", .createdAt = std::string(today) + "\xFF"},
            std::string(today) + "\xEF\xBF\xBD", false);

        // Keeps the comparisons from passing on next to nothing. Two instants in ten forms make 20
        // notes when each form is read as the instant it stands for, before tasks are counted.
        ASSERT_GE(kept.size(), 20u);
        EXPECT_THAT(ids(zoned.queryItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", false)),
                    UnorderedElementsAreArray(kept));
        EXPECT_THAT(ids(zoned.queryItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", true)),
                    UnorderedElementsAreArray(keptWithDone));
        // The counts narrow the rows the same way.
        EXPECT_EQ(zoned.countItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", false),
                  std::int64_t(kept.size()));
        EXPECT_EQ(zoned.countItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", true),
                  std::int64_t(keptWithDone.size()));
        // This counter does not go through the list's arguments, so its day test is checked
        // separately against the same done rows.
        EXPECT_EQ(zoned.countDoneToday(), doneTasksKept);
    }
}

// Pins place only open undated tasks on the today list; the list reads pinned rows through an
// index of those alone, so every other pinned row must still be placed by its own rule.
TEST_F(RepositoryLists, TodayListTakesPinnedItemsOnlyByTheirOwnRule) {
    std::vector<std::string> expected, expectedWithDone;
    int n = 0;
    // Two kinds, four statuses and four target dates give 32 pinned rows. The dates are none,
    // empty, today and tomorrow, because a missing date and an empty one are treated differently.
    for (const char* kind : {"task", "note"})
        for (const char* status : {"todo", "waiting", "done", "archived"})
            for (const std::optional<std::string>& target :
                 {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(today),
                  std::optional<std::string>("2025-02-04")}) {
                const std::string id = std::string(kind) + "-" + status + "-" + std::to_string(n++);
                // Captured, done and last changed yesterday: only the pin or the date can place it.
                insert({.id = id, .kind = kind, .status = status, .targetDate = target, .pinned = true,
                        .completedAt = std::string(yesterday), .createdAt = yesterday});
                const bool open = std::string(status) == "todo" || std::string(status) == "waiting";
                const bool task = std::string(kind) == "task";
                if (open && task && (!target || *target == today)) {
                    expected.push_back(id);
                    // showDone changes nothing here, since the done rows were completed yesterday;
                    // both lists therefore expect the same ids.
                    expectedWithDone.push_back(id);
                }
            }
    // Stops the test if the condition above lets nothing through, as two empty lists would agree
    // without proving anything.
    ASSERT_FALSE(expected.empty());
    EXPECT_THAT(ids(repo.queryItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", false)),
                UnorderedElementsAreArray(expected));
    EXPECT_THAT(ids(repo.queryItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", true)),
                UnorderedElementsAreArray(expectedWithDone));
    // The count has to treat pinned rows as the list does, without counting twice a row that both
    // its pin and its date could place.
    EXPECT_EQ(repo.countItems(PillFilter::today, std::nullopt, GoalSubFilter::all, "", false),
              std::int64_t(expected.size()));
}

} // namespace
} // namespace quillet
