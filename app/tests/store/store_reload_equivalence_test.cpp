/*
 * Compares what the store holds in its lists, counts and parse context with plain repository
 * queries made at the same moment. fillVaried builds the database, a table of steps changes it
 * through the store or straight in the repository, and expectPlainQueries compares after a step.
 * The steps of a table run in order on one database, so a step starts from what the earlier ones
 * left and moving one changes what the later ones test. Writes made straight to the repository
 * reach the store's lists through reloadAll or through ListLoader::reloadItem, which refuses when
 * the lists were read for other filters or another day.
 */
#include "store/derived_values.h"
#include "store/list_loader.h"
#include "support/store_fixture.h"

#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <quillet/ids.h>
#include <quillet/item_patch.h>

using namespace quillet;
using namespace quillet::app;
using quillet::app::testing::StoreFixture;

namespace {

// 2025-01-01T17:30:00Z is 2025-01-02 in Jakarta, the fixture's zone.
constexpr const char* today = "2025-01-02";

// Ids of the varied database's items, by what they stand for.
struct Varied {
    std::string goalWork, goalHome, goalPaused;
    std::string todoToday, todoPast, todoFuture, todoUndated, waiting, doneToday, doneEarlier, archived,
        noteToday, noteOld, pinned, tombstone;
};

// Every status and kind, dates of today, the past and the future, a tombstone, goal links (one
// goal paused), people, and done items of today and of an earlier day.
Varied fillVaried(StoreFixture& f, AppStore& store) {
    QuilletRepository& repo = store.repo();
    Varied v;
    v.goalWork = repo.createGoal("Work", {"rapat"}, std::nullopt, "").id;
    v.goalHome = repo.createGoal("Home", {}, std::nullopt, "").id;
    v.goalPaused = repo.createGoal("Paused", {}, std::nullopt, "").id;
    // The goal is created like the others and paused by an update, so that a goal with a status
    // other than the initial one is in the lists too.
    repo.updateGoal(v.goalPaused, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "paused");

    // Returns just the id, so that later steps read the item as it is stored by then instead of
    // holding a copy from the setup.
    const auto add = [&](const std::string& title, ItemKind kind, ItemStatus status,
                         std::optional<std::string> date, std::vector<std::string> goals = {},
                         std::vector<std::string> people = {}, bool pinned = false) {
        return repo
            .createItem(title, title, kind, status, ItemPriority::normal, "Body of " + title, date, std::nullopt,
                        goals, people, std::nullopt, {}, pinned)
            .id;
    };
    // Captured days before today.
    f.setNow(StoreFixture::defaultNow - 5 * 86400);
    // The clock stands 5 * 86400 seconds back while these three are created, so their stamps fall
    // on an earlier local day. The done one must therefore stay out of the count of tasks done
    // today.
    v.doneEarlier = add("Rapat done earlier", ItemKind::task, ItemStatus::done, std::nullopt, {v.goalWork});
    v.noteOld = add("Old note", ItemKind::note, ItemStatus::todo, std::nullopt, {v.goalHome});
    v.todoUndated = add("Rapat undated", ItemKind::task, ItemStatus::todo, std::nullopt, {v.goalWork}, {"Ana"});
    // The clock returns to the fixture's moment and stays there for the rest. These items share
    // one capture stamp, which leaves ties that the store and the plain query have to order alike.
    f.setNow(StoreFixture::defaultNow);
    v.todoToday = add("Rapat today", ItemKind::task, ItemStatus::todo, today, {v.goalWork, v.goalHome});
    v.todoPast = add("Past task", ItemKind::task, ItemStatus::todo, "2024-12-29", {v.goalHome}, {"Budi"});
    v.todoFuture = add("Future task", ItemKind::task, ItemStatus::todo, "2025-01-09", {v.goalPaused});
    v.waiting = add("Waiting on Ana", ItemKind::task, ItemStatus::waiting, "2024-12-31", {}, {"Ana"});
    v.doneToday = add("Done today", ItemKind::task, ItemStatus::done, today, {v.goalWork});
    v.archived = add("Archived rapat", ItemKind::task, ItemStatus::archived, std::nullopt, {v.goalWork});
    v.noteToday = add("Note today", ItemKind::note, ItemStatus::todo, std::nullopt);
    v.pinned = add("Pinned old", ItemKind::task, ItemStatus::todo, "2024-12-01", {}, {}, true);
    // Dated today and linked to a goal before it is deleted, so it would turn up in the today list
    // and in the goal's counts if a query let deleted items through.
    v.tombstone = add("Rapat deleted", ItemKind::task, ItemStatus::todo, today, {v.goalWork});
    repo.deleteItem(v.tombstone);
    // A done note separates the two done counts: plainDoneToday skips it for its kind although it
    // was finished today. No step acts on it, so its id is not kept.
    add("Done note", ItemKind::note, ItemStatus::done, std::nullopt, {v.goalHome});
    // The items were written past the store, so its lists have to be read once before a test
    // compares or acts on them.
    store.reloadAll();
    return v;
}

// Tasks done on the local day, counted over the plain done list.
int plainDoneToday(StoreFixture& f, AppStore& store) {
    // Days are compared in the fixture's zone, not in UTC: a completion at 2025-01-01T17:30:00Z
    // counts for 2025-01-02. An item without a completion stamp is dated by its last update.
    int count = 0;
    const std::string day = QuilletIDs::localTodayISO(f.clock.now(), *f.clock.timeZone());
    for (const Item& item : store.repo().queryItems(PillFilter::done, std::nullopt, GoalSubFilter::all, "", false))
        if (item.kind == ItemKind::task &&
            QuilletIDs::utcISOToLocalDate(item.completedAt.value_or(item.updatedAt), *f.clock.timeZone()) == day)
            ++count;
    return count;
}

// The first `perKind` items of each kind of a list, in its order.
std::vector<Item> headOf(std::vector<Item> items, std::size_t perKind) {
    // The counters live outside the predicate and are captured by reference, so they keep counting
    // even if the algorithm copies the predicate.
    std::size_t tasks = 0, notes = 0;
    // The counter of the item's kind goes up before the comparison, so exactly perKind items of
    // that kind stay. With perKind 2, the kinds task, note, task, task keep the first three, as
    // the fourth item is the third task. A kind with fewer items keeps them all.
    std::erase_if(items, [&](const Item& item) { return ++(item.kind == ItemKind::note ? notes : tasks) > perKind; });
    return items;
}

// The goals with their counts taken from the plain goal lists.
std::vector<Goal> plainGoals(AppStore& store) {
    QuilletRepository& repo = store.repo();
    std::vector<Goal> goals = repo.listGoals(false);
    // Counts the rows of the goal's own list; an empty kind counts every row the sub-filter
    // returns.
    const auto count = [&](const Goal& goal, GoalSubFilter sub, std::optional<ItemKind> kind) {
        const auto items = repo.queryItems(PillFilter::all, goal.id, sub, "", false);
        return std::int64_t(std::count_if(items.begin(), items.end(),
                                          [&](const Item& item) { return !kind || item.kind == *kind; }));
    };
    for (Goal& goal : goals) {
        // The four counts replace those that came with listGoals, so the comparison does not test
        // the repository's counts against themselves. Waiting and done are narrowed to tasks: the
        // done note linked to Home adds nothing to that goal's doneTasks.
        goal.openTasks = count(goal, GoalSubFilter::task, std::nullopt);
        goal.waitingTasks = count(goal, GoalSubFilter::waiting, ItemKind::task);
        goal.doneTasks = count(goal, GoalSubFilter::done, ItemKind::task);
        goal.noteCount = count(goal, GoalSubFilter::note, std::nullopt);
    }
    return goals;
}

// Every list and count the store exposes against the plain repository query it stands for.
void expectPlainQueries(StoreFixture& f, AppStore& store) {
    QuilletRepository& repo = store.repo();
    // The main list is queried with the filters the store holds now. A caller that changes a
    // filter must have the lists read again before it comes here, or the store's rows belong to
    // the old filter.
    const ListState& s = store.listState();
    EXPECT_EQ(store.goals(), plainGoals(store));
    EXPECT_EQ(store.people(), repo.listPeople());
    EXPECT_EQ(store.categories(), repo.listCategories());
    EXPECT_EQ(store.items(),
              repo.queryItems(s.activeFilter, s.activeGoalId, s.goalSubFilter, s.searchQuery, s.showDone));
    // The store keeps a head of the all-items list for each kind, not the first rows overall, so
    // many tasks cannot push the notes out. The plain list is cut by the same rule before the
    // comparison.
    EXPECT_EQ(store.recentItems(),
              headOf(repo.queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", false),
                     AppStore::recentItemsHead));
    // The model is a second view of the same rows, and one that missed an update would show here
    // as a different row count.
    EXPECT_EQ(store.recentItemsModel()->rowCount(), int(store.recentItems().size()));
    EXPECT_EQ(store.waitingCount(),
              int(repo.queryItems(PillFilter::waiting, std::nullopt, GoalSubFilter::all, "", false).size()));
    EXPECT_EQ(store.doneCount(),
              int(repo.queryItems(PillFilter::done, std::nullopt, GoalSubFilter::all, "", false).size()));
    EXPECT_EQ(store.doneTodayCount(), plainDoneToday(f, store));
    EXPECT_EQ(store.carryoverTasks(), repo.getCarryoverTasks());
    EXPECT_EQ(store.carryoverCount(), int(store.carryoverTasks().size()));
    EXPECT_EQ(store.carryoverTasksModel()->rowCount(), store.carryoverCount());
    EXPECT_EQ(store.outboxPending(), int(repo.outboxCount()));

    // Built anew from the store's current lists and clock, this context shows whether the cached
    // one was left behind by a changed goal, person or category, another selected goal, or a new
    // day. The lists it is built from have been checked above.
    const ParseContext fresh =
        DerivedValues::parseContext(store.goals(), store.people(), store.categories(), s.activeGoalId, f.clock);
    const ParseContext& cached = store.parseContext();
    EXPECT_EQ(cached.goals, fresh.goals);
    EXPECT_EQ(cached.people, fresh.people);
    EXPECT_EQ(cached.categories, fresh.categories);
    EXPECT_EQ(cached.contextGoalId, fresh.contextGoalId);
    EXPECT_EQ(cached.todayISO, fresh.todayISO);
}

// The fixture is passed along with the store because a step may move the clock; the name labels a
// failure in the trace.
struct Action {
    const char* name;
    std::function<void(StoreFixture&, AppStore&, const Varied&)> run;
};

// Reads the item at the time of the action, so a toggle starts from the status that earlier steps
// left. The id must exist, as the result is dereferenced without a check.
Item stored(AppStore& store, const std::string& id) { return *store.repo().getItem(id); }

const std::vector<Action>& actions() {
    // Built once and used for both passes. The lambdas capture nothing and get the fixture, store
    // and ids as arguments, so no step holds on to the store of an earlier pass. Order matters:
    // undo directly follows the delete, and the goal is deleted while it is the selected one with
    // its done sub-filter on.
    static const std::vector<Action> table{
        {"open", [](StoreFixture&, AppStore&, const Varied&) {}},
        {"toggle done", [](StoreFixture&, AppStore& s, const Varied& v) { s.toggleDone(stored(s, v.todoToday)); }},
        {"toggle done back",
         [](StoreFixture&, AppStore& s, const Varied& v) { s.toggleDone(stored(s, v.doneEarlier)); }},
        {"toggle waiting", [](StoreFixture&, AppStore& s, const Varied& v) { s.toggleWaiting(stored(s, v.waiting)); }},
        {"toggle kind", [](StoreFixture&, AppStore& s, const Varied& v) { s.toggleKind(stored(s, v.noteOld)); }},
        {"bring to today",
         [](StoreFixture&, AppStore& s, const Varied& v) { s.bringItemToToday(stored(s, v.todoPast)); }},
        {"archive", [](StoreFixture&, AppStore& s, const Varied& v) { s.archiveItem(stored(s, v.todoFuture)); }},
        {"delete", [](StoreFixture&, AppStore& s, const Varied& v) { s.deleteItem(stored(s, v.todoUndated)); }},
        {"undo", [](StoreFixture&, AppStore& s, const Varied&) { s.performUndo(); }},
        {"set date", [](StoreFixture&, AppStore& s, const Varied& v) { s.setItemDate(v.noteToday, "2024-12-20"); }},
        {"edit title",
         [](StoreFixture&, AppStore& s, const Varied& v) { s.updateItem(v.pinned, ItemPatch{.title = "Rapat pinned"}); }},
        {"park carry-over", [](StoreFixture&, AppStore& s, const Varied&) { s.parkAllCarryover(); }},
        {"capture",
         [](StoreFixture&, AppStore& s, const Varied& v) {
             // Goes past the store's own actions and brings in a person not used before, so the
             // reload has to pick up a new item, a new person and changed goal counts together.
             s.repo().createItem("Rapat Cici", "Rapat @Cici", ItemKind::task, ItemStatus::todo, ItemPriority::high,
                                 "", today, std::nullopt, {v.goalWork}, {"Cici"});
             s.reloadAll();
         }},
        {"create goal", [](StoreFixture&, AppStore& s, const Varied&) { s.createGoal("Health", {"lari"}); }},
        {"delete person",
         [](StoreFixture&, AppStore& s, const Varied&) { s.deletePerson(QString::fromStdString(s.people().at(0).id)); }},
        {"select goal",
         [](StoreFixture&, AppStore& s, const Varied& v) { s.selectGoal(QString::fromStdString(v.goalWork)); }},
        {"sub-filter done",
         [](StoreFixture&, AppStore& s, const Varied&) {
             // The comparison takes the sub-filter from the list state, so the lists are read
             // again under it before the step ends.
             s.setGoalSubFilter(GoalSubFilter::done);
             s.reloadAll();
         }},
        {"delete goal", [](StoreFixture&, AppStore& s, const Varied& v) { s.deleteGoal(QString::fromStdString(v.goalWork)); }},
        {"search",
         [](StoreFixture&, AppStore& s, const Varied&) {
             // The blanks around the word do not matter to the comparison: the plain query gets
             // the search text as the list state holds it.
             s.setSearchQuery(" rapat ");
             s.reloadAll();
         }},
        {"filter done", [](StoreFixture&, AppStore& s, const Varied&) { s.selectFilter(PillFilter::done); }},
        {"filter all", [](StoreFixture&, AppStore& s, const Varied&) { s.selectFilter(PillFilter::all); }},
        {"bring carry-over", [](StoreFixture&, AppStore& s, const Varied&) { s.bringAllCarryoverToToday(); }},
        {"filter today", [](StoreFixture&, AppStore& s, const Varied&) { s.selectFilter(PillFilter::today); }},
        {"next day",
         [](StoreFixture& f, AppStore& s, const Varied&) {
             // One day on it is 2025-01-03, so open tasks dated 2025-01-02 now lie in the past and
             // work finished on the fixture's day no longer counts as today's. This step stays
             // last because none of the others sets the clock back.
             f.setNow(StoreFixture::defaultNow + 86400);
             s.reloadAll();
         }},
    };
    return table;
}

} // namespace

// Run once with nobody observing the carry-over list and the outbox count (read when asked)
// and once observed (read with every reload, and their observers told when they changed).
TEST(StoreReloadEquivalence, EveryListAndCountEqualsItsPlainQueryAfterEachAction) {
    for (const bool observed : {false, true}) {
        SCOPED_TRACE(observed ? "observed" : "not observed");
        // Each pass starts from a new database, because the actions change it step by step and the
        // second pass has to begin where the first did.
        StoreFixture f;
        AppStore& store = f.store();
        // Spies exist in the observed pass alone, since creating one connects to the signal and so
        // makes the store observed. They are set up before the database is filled, so the first
        // reload already runs observed.
        std::unique_ptr<QSignalSpy> recentSpy, carryoverSpy, outboxSpy;
        if (observed) {
            recentSpy = std::make_unique<QSignalSpy>(&store, &AppStore::recentItemsChanged);
            carryoverSpy = std::make_unique<QSignalSpy>(&store, &AppStore::carryoverTasksChanged);
            outboxSpy = std::make_unique<QSignalSpy>(&store, &AppStore::outboxPendingChanged);
        }
        const Varied v = fillVaried(f, store);
        for (const Action& action : actions()) {
            SCOPED_TRACE(action.name);
            // Copies, not references, so that the lists from before the action are still there to
            // compare with after it.
            const std::vector<Item> recentBefore = store.recentItems();
            const std::vector<Item> carryoverBefore = store.carryoverTasks();
            const qsizetype recentTold = recentSpy ? recentSpy->count() : 0;
            const qsizetype carryoverTold = carryoverSpy ? carryoverSpy->count() : 0;
            const int outboxBefore = store.outboxPending();
            const qsizetype outboxTold = outboxSpy ? outboxSpy->count() : 0;
            action.run(f, store, v);
            // The check runs one way: a changed value must have been told at least once, while a
            // signal without a change is not counted as a failure. The two checks below follow the
            // same rule.
            if (outboxSpy && store.outboxPending() != outboxBefore) {
                EXPECT_GT(outboxSpy->count(), outboxTold);
            }
            if (recentSpy && store.recentItems() != recentBefore) {
                EXPECT_GT(recentSpy->count(), recentTold);
            }
            if (carryoverSpy && store.carryoverTasks() != carryoverBefore) {
                EXPECT_GT(carryoverSpy->count(), carryoverTold);
            }
            expectPlainQueries(f, store);
        }
        // A line on the fixture's console during the pass fails the test, even when the lists are
        // right, and is printed with the failure.
        EXPECT_TRUE(f.console->lines.isEmpty()) << f.console->lines.join('\n').toStdString();
    }
}

// One item's change written straight to the repository; returns the item's id.
struct ItemChange {
    // The write leaves the store's lists as they were, and the id it returns is what the test
    // hands to the targeted reload.
    const char* name;
    std::function<std::string(AppStore&, const Varied&)> write;
};

std::string patched(AppStore& s, const std::string& id, const ItemPatch& patch) {
    // Goes to the repository and not through AppStore::updateItem, so the reload under test is the
    // one that brings the change into the lists.
    s.repo().updateItem(id, patch);
    return id;
}

// Every kind of change of one item, in an order that moves items onto and off each list and
// among equal items (everything captured on the fixture's day shares one stamp).
const std::vector<ItemChange>& itemChanges() {
    using P = ItemPatch;
    static const std::vector<ItemChange> table{
        {"todo to waiting", [](AppStore& s, const Varied& v) { return patched(s, v.todoToday, P{.status = ItemStatus::waiting}); }},
        {"waiting to done", [](AppStore& s, const Varied& v) { return patched(s, v.waiting, P{.status = ItemStatus::done}); }},
        {"done to todo", [](AppStore& s, const Varied& v) { return patched(s, v.doneEarlier, P{.status = ItemStatus::todo}); }},
        {"done today to waiting", [](AppStore& s, const Varied& v) { return patched(s, v.doneToday, P{.status = ItemStatus::waiting}); }},
        {"todo to archived", [](AppStore& s, const Varied& v) { return patched(s, v.todoFuture, P{.status = ItemStatus::archived}); }},
        {"archived to todo", [](AppStore& s, const Varied& v) { return patched(s, v.archived, P{.status = ItemStatus::todo}); }},
        {"waiting to todo", [](AppStore& s, const Varied& v) { return patched(s, v.todoToday, P{.status = ItemStatus::todo}); }},
        {"note done", [](AppStore& s, const Varied& v) { return patched(s, v.noteToday, P{.status = ItemStatus::done}); }},
        {"todo to done", [](AppStore& s, const Varied& v) { return patched(s, v.todoToday, P{.status = ItemStatus::done}); }},
        {"done back to todo", [](AppStore& s, const Varied& v) { return patched(s, v.todoToday, P{.status = ItemStatus::todo}); }},
        {"pin", [](AppStore& s, const Varied& v) { return patched(s, v.todoPast, P{.isPinned = true}); }},
        {"unpin", [](AppStore& s, const Varied& v) { return patched(s, v.pinned, P{.isPinned = false}); }},
        {"urgent among equals", [](AppStore& s, const Varied& v) { return patched(s, v.todoPast, P{.priority = ItemPriority::urgent}); }},
        {"high among equals", [](AppStore& s, const Varied& v) { return patched(s, v.todoToday, P{.priority = ItemPriority::high}); }},
        {"normal again among equals", [](AppStore& s, const Varied& v) { return patched(s, v.todoPast, P{.priority = ItemPriority::normal}); }},
        {"unpinned again among equals", [](AppStore& s, const Varied& v) { return patched(s, v.todoPast, P{.isPinned = false}); }},
        {"task to note", [](AppStore& s, const Varied& v) { return patched(s, v.todoUndated, P{.kind = ItemKind::note}); }},
        {"note to task", [](AppStore& s, const Varied& v) { return patched(s, v.noteOld, P{.kind = ItemKind::task}); }},
        {"dated into today", [](AppStore& s, const Varied& v) { return patched(s, v.todoFuture, P{.targetDate = std::string(today)}); }},
        {"dated out of today", [](AppStore& s, const Varied& v) { return patched(s, v.todoToday, P{.targetDate = std::string("2025-01-09")}); }},
        {"dated into carry-over", [](AppStore& s, const Varied& v) { return patched(s, v.noteOld, P{.targetDate = std::string("2024-12-30")}); }},
        {"undated out of carry-over", [](AppStore& s, const Varied& v) { return patched(s, v.todoPast, P{.targetDate = PatchField<std::string>::null()}); }},
        {"set date", [](AppStore& s, const Varied& v) { s.repo().setItemDate(v.waiting, "2024-12-20"); return v.waiting; }},
        {"goal linked", [](AppStore& s, const Varied& v) { return patched(s, v.noteToday, P{.goalIds = std::vector{v.goalWork}}); }},
        {"goal unlinked", [](AppStore& s, const Varied& v) { return patched(s, v.todoUndated, P{.goalIds = std::vector<std::string>{}}); }},
        {"goals changed", [](AppStore& s, const Varied& v) { return patched(s, v.todoFuture, P{.goalIds = std::vector{v.goalWork, v.goalHome}}); }},
        {"person linked", [](AppStore& s, const Varied& v) { return patched(s, v.todoFuture, P{.peopleIds = std::vector{s.people().at(0).id}}); }},
        {"editor save", [](AppStore& s, const Varied& v) { return patched(s, v.todoFuture, P{.title = "Rapat renamed", .bodyMd = "New body\n\n- a"}); }},
        {"title of an archived item", [](AppStore& s, const Varied& v) { s.repo().updateItem(v.archived, P{.status = ItemStatus::archived}); return patched(s, v.archived, P{.title = "Still archived"}); }},
        {"delete", [](AppStore& s, const Varied& v) { s.repo().deleteItem(v.todoFuture); return v.todoFuture; }},
        {"restore", [](AppStore& s, const Varied& v) { s.repo().restoreItem(v.todoFuture); return v.todoFuture; }},
        {"delete a done item", [](AppStore& s, const Varied& v) { s.repo().deleteItem(v.doneToday); return v.doneToday; }},
        {"unknown item", [](AppStore&, const Varied&) { return std::string("no-such-item"); }},
    };
    return table;
}

// After each one-item change the targeted reload leaves every list and count equal to its plain
// query, on every kind of main list (done items shown or not, a goal, a search).
TEST(StoreReloadEquivalence, OneItemReloadEqualsThePlainQueriesOnEveryList) {
    struct View {
        const char* name;
        std::function<void(AppStore&, const Varied&)> open;
    };
    // The first view does nothing because a new store opens on the today list. The others set
    // their filter on a new store, so no view inherits the filter of the one before.
    const std::vector<View> views{
        {"today", [](AppStore&, const Varied&) {}},
        {"all", [](AppStore& s, const Varied&) { s.selectFilter(PillFilter::all); }},
        {"done", [](AppStore& s, const Varied&) { s.selectFilter(PillFilter::done); }},
        {"waiting", [](AppStore& s, const Varied&) { s.selectFilter(PillFilter::waiting); }},
        {"task", [](AppStore& s, const Varied&) { s.selectFilter(PillFilter::task); }},
        {"note", [](AppStore& s, const Varied&) { s.selectFilter(PillFilter::note); }},
        {"archived", [](AppStore& s, const Varied&) { s.selectFilter(PillFilter::archived); }},
        {"goal", [](AppStore& s, const Varied& v) { s.selectGoal(QString::fromStdString(v.goalWork)); }},
        {"goal done",
         [](AppStore& s, const Varied& v) {
             // The goal is selected first, as the sub-filter narrows the list of a selected goal;
             // the reload then reads the list with both in place.
             s.selectGoal(QString::fromStdString(v.goalWork));
             s.setGoalSubFilter(GoalSubFilter::done);
             s.reloadAll();
         }},
        {"search",
         [](AppStore& s, const Varied&) {
             s.setSearchQuery(QStringLiteral("rapat"));
             s.reloadAll();
         }},
    };
    for (const bool observed : {false, true}) {
        for (const View& view : views) {
            SCOPED_TRACE(std::string(view.name) + (observed ? ", observed" : ""));
            StoreFixture f;
            AppStore& store = f.store();
            std::unique_ptr<QSignalSpy> carryoverSpy;
            // The spy is never read. Its connection alone makes the carry-over list observed, so
            // that list is read during the reload instead of when the comparison asks for it.
            if (observed) carryoverSpy = std::make_unique<QSignalSpy>(&store, &AppStore::carryoverTasksChanged);
            const Varied v = fillVaried(f, store);
            view.open(store, v);
            // Checks the starting point, so a failure further down belongs to the named change and
            // not to opening the view.
            expectPlainQueries(f, store);
            for (const ItemChange& change : itemChanges()) {
                SCOPED_TRACE(change.name);
                const std::string id = change.write(store, v);
                // The targeted path has to be taken here. A false result means the lists were not
                // brought up to date, and comparing them would only report the stale rows, so the
                // test stops at once.
                ASSERT_TRUE(ListLoader::reloadItem(store, id));
                expectPlainQueries(f, store);
            }
            EXPECT_TRUE(f.console->lines.isEmpty()) << f.console->lines.join('\n').toStdString();
        }
    }
}

// The targeted reload stands in only for a reload of the same filters and day: after a filter
// change without a reload, or past midnight, the store reads every list again.
TEST(StoreReloadEquivalence, OneItemReloadFallsBackWhenTheListsAreOfOtherFiltersOrAnotherDay) {
    StoreFixture f;
    AppStore& store = f.store();
    const Varied v = fillVaried(f, store);
    // Changes the filter but reads nothing, so the store now holds the rows of the today list
    // under the all filter.
    store.setActiveFilter(PillFilter::all);
    store.repo().updateItem(v.todoToday, ItemPatch{.title = "Renamed"});
    // Updating one row in a list read for another filter could not give the right list, so the
    // reload has to refuse.
    EXPECT_FALSE(ListLoader::reloadItem(store, v.todoToday));
    // The action meets the same mismatch and has to fall back to reading everything by itself. The
    // comparison after it also covers the title written above, which the refused reload did not
    // bring in.
    store.toggleDone(QString::fromStdString(v.todoPast));
    expectPlainQueries(f, store);

    // The full read made lists and filters agree again, so the targeted reload works once more;
    // this also shows that the refusal below comes from the clock alone.
    ASSERT_TRUE(ListLoader::reloadItem(store, v.todoPast));
    // The same filters on 2025-01-03: which items are today's or carried over depends on the date,
    // so lists read the day before cannot be patched.
    f.setNow(StoreFixture::defaultNow + 86400);
    EXPECT_FALSE(ListLoader::reloadItem(store, v.todoPast));
    // Selecting a filter reads the lists for the new day, and the one-item action after it works
    // from those.
    store.selectFilter(PillFilter::today);
    store.toggleDone(QString::fromStdString(v.noteToday));
    expectPlainQueries(f, store);
}

// A one-item action tells what QML listens to: the list and its model once when the list
// changed, never when it did not, and reloaded() every time.
TEST(StoreReloadEquivalence, OneItemActionsTellTheListsObservers) {
    StoreFixture f;
    AppStore& store = f.store();
    const Varied v = fillVaried(f, store);
    // The spies are created after the setup, so its reload is not counted and the totals start at
    // zero.
    QSignalSpy itemsChanged(&store, &AppStore::itemsChanged);
    QSignalSpy reset(store.itemsModel(), &QAbstractItemModel::modelReset);
    QSignalSpy count(store.itemsModel(), &ItemListModel::countChanged);
    QSignalSpy reloaded(&store, &AppStore::reloaded);
    // The arguments are running totals since the spies were created, not the signals of the last
    // step: a step that tells nothing repeats the number before it.
    const auto told = [&](int items, int resets, int counts, int reloads) {
        EXPECT_EQ(itemsChanged.count(), items);
        EXPECT_EQ(reset.count(), resets);
        EXPECT_EQ(count.count(), counts);
        EXPECT_EQ(reloaded.count(), reloads);
    };
    // The list loses a row, so the list, the model reset and the row count are each told once.
    store.toggleDone(QString::fromStdString(v.todoToday)); // leaves the today list
    told(1, 1, 1, 1);
    // The row changes but the number of rows does not, so the third total stays at 1 while the
    // list and the reset go to 2.
    store.updateItem(v.noteToday, ItemPatch{.title = "Note renamed"}); // stays, changed
    told(2, 2, 1, 2);
    // Nothing on the today list changes, so only reloaded() goes up, from 2 to 3.
    store.updateItem(v.archived, ItemPatch{.title = "Archived renamed"}); // never on the list
    told(2, 2, 1, 3);
    // The undo still belongs to the toggle: the two title edits in between did not replace it. The
    // task returns, so the row count is told a second time.
    store.performUndo(); // back onto the list
    told(3, 3, 2, 4);
    EXPECT_EQ(store.itemsModel()->rowCount(), int(store.items().size()));
    // Equal sizes would not show a model in another order, so the ids are compared row by row as
    // well.
    for (int row = 0; row < store.itemsModel()->rowCount(); ++row)
        EXPECT_EQ(store.itemsModel()->itemAt(row)->id, store.items()[std::size_t(row)].id);
    expectPlainQueries(f, store);
}

// With more items of each kind than the all-items head keeps, an item leaving the head lets the
// next one in from beyond it, and an item from beyond moves into it, after a one-item reload too.
TEST(StoreReloadEquivalence, OneItemReloadKeepsTheAllItemsHeadWhenItIsFull) {
    StoreFixture f;
    AppStore& store = f.store();
    QuilletRepository& repo = store.repo();
    std::vector<std::string> tasks, notes;
    // Ten items of each kind more than the head holds, so rows beyond it exist to move in when one
    // leaves.
    for (int i = 0; i < AppStore::recentItemsHead + 10; ++i) {
        // Each index is captured one hour before the one below it. Index 0 is the newest, the
        // indexes under recentItemsHead start inside the head and the last ten of each kind start
        // beyond it.
        f.setNow(StoreFixture::defaultNow - 3600.0 * i);
        const std::string n = std::to_string(i);
        tasks.push_back(repo.createItem("Task " + n, "Task " + n, ItemKind::task, ItemStatus::todo,
                                        ItemPriority::normal).id);
        notes.push_back(repo.createItem("Note " + n, "Note " + n, ItemKind::note, ItemStatus::todo,
                                        ItemPriority::normal).id);
    }
    f.setNow(StoreFixture::defaultNow);
    store.selectFilter(PillFilter::all);
    // Both kinds must fill their share, or the steps below would never reach the edge of the head.
    ASSERT_EQ(store.recentItems().size(), std::size_t(2 * AppStore::recentItemsHead));
    // The steps act on this test's own items, captured by reference, which is why the table is
    // local and not static. Finishing tasks[0] opens a place for a task from beyond the head, and
    // making the last task urgent lifts it in from there. Turning tasks[5] into a note takes from
    // one kind's share and adds to the other's. Archiving a note from beyond the head must leave
    // the head as it was.
    const std::vector<ItemChange> changes{
        {"first task done", [&](AppStore& s, const Varied&) { return patched(s, tasks[0], ItemPatch{.status = ItemStatus::done}); }},
        {"last task urgent", [&](AppStore& s, const Varied&) { return patched(s, tasks.back(), ItemPatch{.priority = ItemPriority::urgent}); }},
        {"first task back", [&](AppStore& s, const Varied&) { return patched(s, tasks[0], ItemPatch{.status = ItemStatus::todo}); }},
        {"head note deleted", [&](AppStore& s, const Varied&) { s.repo().deleteItem(notes[3]); return notes[3]; }},
        {"head task to note", [&](AppStore& s, const Varied&) { return patched(s, tasks[5], ItemPatch{.kind = ItemKind::note}); }},
        {"note beyond pinned", [&](AppStore& s, const Varied&) { return patched(s, notes.back(), ItemPatch{.isPinned = true}); }},
        {"last head task renamed", [&](AppStore& s, const Varied&) { return patched(s, tasks[AppStore::recentItemsHead - 1], ItemPatch{.title = "Renamed"}); }},
        {"note beyond archived", [&](AppStore& s, const Varied&) { return patched(s, notes[AppStore::recentItemsHead + 2], ItemPatch{.status = ItemStatus::archived}); }},
    };
    for (const ItemChange& change : changes) {
        SCOPED_TRACE(change.name);
        // The ids of the varied database are not used by these changes, so an empty set is passed
        // to fit the shared signature.
        const std::string id = change.write(store, Varied{});
        ASSERT_TRUE(ListLoader::reloadItem(store, id));
        expectPlainQueries(f, store);
    }
}

// An item the all-items list held when it was last read is acted on as stored now, not as it was.
TEST(StoreReloadEquivalence, ActionsOnAnUnreadListUseTheStoredItem) {
    StoreFixture f;
    AppStore& store = f.store();
    // Dated a week ahead, so the task is not on the today list and the all-items list is where the
    // store holds it.
    const Item item = store.repo().createItem("Beli susu", "Beli susu", ItemKind::task, ItemStatus::todo,
                                              ItemPriority::normal, "", "2025-01-09");
    store.reloadAll();
    ASSERT_EQ(store.recentItems().size(), 1u);
    // Written past the store, and after the next reload nothing asks for the all-items list before
    // the toggle.
    store.repo().updateItem(item.id, ItemPatch{.status = ItemStatus::waiting});
    store.reloadAll();
    store.toggleWaiting(QString::fromStdString(item.id));
    EXPECT_EQ(store.repo().getItem(item.id)->status, ItemStatus::todo);
}

// The all-items list is kept only as far as its readers show it: the drawer's and the incoming-file
// sheet's rows, of every kind, are those of the whole list, equal items (one capture instant)
// included.
TEST(StoreReloadEquivalence, RecentReadersSeeTheWholeListsFirstRows) {
    StoreFixture f;
    AppStore& store = f.store();
    QuilletRepository& repo = store.repo();
    // The divisors 3, 7, 11 and 13 mix kind, status, priority and pin in many combinations: item 0
    // is a done, high, pinned note and item 1 a plain open task.
    for (int i = 0; i < 130; ++i) {
        const std::string title = "Item " + std::to_string(i);
        repo.createItem(title, title, i % 3 == 0 ? ItemKind::note : ItemKind::task,
                        i % 7 == 0 ? ItemStatus::done : ItemStatus::todo,
                        i % 11 == 0 ? ItemPriority::high : ItemPriority::normal, "", std::nullopt, std::nullopt, {},
                        {}, std::nullopt, {}, i % 13 == 0);
        // The clock moves after items 40, 80 and 120, and at 0 it stays where it is. Items 0 to 40
        // therefore share one stamp, 41 to 80 the next, 81 to 120 the third and the rest the last,
        // so rows within a group tie on time.
        if (i % 40 == 0) f.setNow(StoreFixture::defaultNow + i);
    }
    store.reloadAll();
    const std::vector<Item> whole = repo.queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", false);
    for (const char* kind : {"all", "task", "note"}) {
        SCOPED_TRACE(kind);
        std::vector<Item> expected = whole;
        // The kind is filtered before the list is cut. The other way round, the notes would be
        // just those among the first rows of all kinds, fewer than the reader shows.
        if (std::string(kind) != "all")
            std::erase_if(expected, [&](const Item& item) { return rawValue(item.kind) != kind; });
        // The minimum keeps resize from growing a short list with blank items.
        expected.resize(std::min<std::size_t>(expected.size(), AppStore::recentItemsHead));
        // A blank query with a kind narrows by the kind alone, so the result has to start with the
        // same rows as the whole list of that kind.
        std::vector<Item> shown = store.searchRecent(QStringLiteral(" "), QString::fromLatin1(kind));
        // The reader may return more than the head; the rows past it are not compared.
        shown.resize(std::min<std::size_t>(shown.size(), AppStore::recentItemsHead));
        EXPECT_EQ(shown, expected);
    }
}
