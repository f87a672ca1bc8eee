/*
 * Checks how the store's lists follow the database: what a reload fills, which signals and model
 * resets it sends, what a failed step leaves behind, and how filter, goal and search choose the
 * main list. The usual path is a write through the repo, then reloadAll or a select call that
 * reloads by itself, then a look at the lists, counts and models. Spies count from the moment they
 * are made, so they come after the setup whose signals should not count. The fixture's clock
 * stands at 2 January 2025 in Jakarta unless a test moves it, and the dated rows are chosen around
 * that day.
 */
#include "support/store_fixture.h"

#include "store/store_files.h"

#include <QAbstractItemModelTester>
#include <QMetaMethod>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet::app;
using quillet::ItemKind;
using quillet::ItemPriority;
using quillet::ItemStatus;
using quillet::PillFilter;
using quillet::app::testing::StoreFixture;

namespace {

// Counts every notify signal of the store and every reset of its list models.
class StoreSignalCounter {
public:
    // Make the counter after the reload that sets the baseline, since it sees only later signals.
    // Starting at propertyOffset leaves out properties inherited from QObject. The properties are
    // found through the meta-object, so a new one with a notify signal is counted without a change
    // here.
    explicit StoreSignalCounter(AppStore& store) {
        const QMetaObject* meta = store.metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.hasNotifySignal()) continue;
            spies_.emplace_back(property.name(), std::make_unique<QSignalSpy>(&store, property.notifySignal()));
        }
        for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*>{
                 store.itemsModel(), store.recentItemsModel(), store.goalsModel(), store.peopleModel(),
                 store.categoriesModel(), store.carryoverTasksModel()})
            resets_.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::modelReset));
    }
    // "name" for each property that notified, once per notification.
    QStringList notified() const {
        // Names come out in the order the properties are declared, not the order the signals were
        // sent. A property that notified twice is listed twice, so comparing with an exact list
        // also catches repeats.
        QStringList out;
        for (const auto& [name, spy] : spies_)
            for (int i = 0; i < spy->count(); ++i) out << QString::fromLatin1(name);
        return out;
    }
    int resets() const {
        int n = 0;
        for (const auto& spy : resets_) n += int(spy->count());
        return n;
    }

private:
    // The names point into the store's static meta-object data, so they outlive the spies. Spies
    // are held by pointer because a QObject can be neither copied nor moved when the vector grows.
    std::vector<std::pair<const char*, std::unique_ptr<QSignalSpy>>> spies_;
    std::vector<std::unique_ptr<QSignalSpy>> resets_;
};

// Only writes the row; the store's lists show it after the next reload. The title also serves as
// the first text argument.
quillet::Item addTask(AppStore& store, const std::string& title, const std::optional<std::string>& date = {},
                      ItemKind kind = ItemKind::task) {
    return store.repo().createItem(title, title, kind, ItemStatus::todo, ItemPriority::normal, "", date);
}

} // namespace

TEST(StoreLists, ReloadFillsEveryList) {
    StoreFixture f;
    AppStore& store = f.store();
    const auto goal = store.repo().createGoal("Work", {}, std::nullopt, "");
    store.repo().createItem("Call Ana", "Call Ana", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                            "2025-01-02", std::nullopt, {goal.id}, {"Ana"});
    // Dated before the fixture's today and still to do, which makes it the one carryover task.
    store.repo().createItem("Old", "Old", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "", "2024-12-30");
    store.repo().createItem("Wait", "Wait", ItemKind::task, ItemStatus::waiting, ItemPriority::normal);
    store.repo().createItem("Done", "Done", ItemKind::task, ItemStatus::done, ItemPriority::normal);
    store.reloadAll();

    EXPECT_EQ(store.goals().size(), 1u);
    // Nobody creates Ana directly; naming her on the item is enough to put her in the people list.
    EXPECT_EQ(store.people().size(), 1u);
    EXPECT_EQ(store.categories().size(), 6u);
    EXPECT_EQ(store.recentItems().size(), 3u); // done items stay out without showDone
    EXPECT_EQ(store.waitingCount(), 1);
    EXPECT_EQ(store.doneCount(), 1);
    EXPECT_EQ(store.doneTodayCount(), 1);
    ASSERT_EQ(store.carryoverTasks().size(), 1u);
    EXPECT_EQ(store.carryoverTasks()[0].title, "Old");
    EXPECT_GT(store.outboxPending(), 0);
    EXPECT_EQ(store.itemsModel()->rowCount(), int(store.items().size()));
    EXPECT_EQ(store.goalsModel()->get(0).value("title").toString(), "Work");
}

// The composition root reads the first lists on another thread while the window's QML compiles;
// the store made over them must show what its own first reload would, on the day it is made.
TEST(StoreLists, ListsReadWithTheFilesStandForTheFirstReloadOfTheSameDay) {
    StoreFixture f;
    // In UTC the default clock is still on 1 January, so the item dated 2 January is tomorrow's
    // and the one-day step further down brings it in.
    f.setTimeZone("UTC"); // today is 2025-01-01
    {
        AppStore& store = f.store();
        const auto goal = store.repo().createGoal("Work", {}, std::nullopt, "");
        store.repo().createItem("Call Ana", "Call Ana", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                "2025-01-02", std::nullopt, {goal.id}, {"Ana"});
        store.repo().createItem("Old", "Old", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                "2024-12-30");
        store.repo().createItem("Wait", "Wait", ItemKind::task, ItemStatus::waiting, ItemPriority::normal);
        store.repo().createItem("Done", "Done", ItemKind::task, ItemStatus::done, ItemPriority::normal);
        addTask(store, "Note", std::nullopt, ItemKind::note);
    }
    // Compares with a second store that reads the same data for itself. That store takes its day
    // from the fixture's clock at the time of the call, so set the clock before calling this.
    const auto sameAsOwnReload = [&](AppStore& opened) {
        const std::unique_ptr<AppStore> plain = f.makeStore();
        EXPECT_EQ(opened.items(), plain->items());
        EXPECT_EQ(opened.recentItems(), plain->recentItems());
        EXPECT_EQ(opened.goals(), plain->goals());
        EXPECT_EQ(opened.people(), plain->people());
        EXPECT_EQ(opened.categories(), plain->categories());
        EXPECT_EQ(opened.carryoverCount(), plain->carryoverCount());
        EXPECT_EQ(opened.waitingCount(), plain->waitingCount());
        EXPECT_EQ(opened.doneCount(), plain->doneCount());
        EXPECT_EQ(opened.doneTodayCount(), plain->doneTodayCount());
        EXPECT_EQ(opened.syncStatusText(), plain->syncStatusText());
        EXPECT_EQ(opened.itemsModel()->rowCount(), plain->itemsModel()->rowCount());
    };

    // Read on the day the store is made: taken as they are.
    {
        // Opening the files also reads the first lists, for the day the clock shows now. They are
        // checked before the move below, which hands them to the store.
        StoreFiles files = StoreFiles::open(f.services(), f.appFolder());
        ASSERT_TRUE(files.firstLists);
        EXPECT_EQ(files.firstLists->items.size(), 2u); // "Call Ana" is tomorrow's
        AppStore opened(f.services(), f.appFolder(), std::move(files));
        sameAsOwnReload(opened);
        EXPECT_TRUE(f.console->lines.isEmpty());
    }
    // The day turned in between: read again for the new day.
    {
        StoreFiles files = StoreFiles::open(f.services(), f.appFolder());
        // The clock must move between the open and the constructor: the lists were read for 1
        // January, and the store is made at 17:30 UTC on 2 January.
        f.setNow(StoreFixture::defaultNow + 86400);
        AppStore opened(f.services(), f.appFolder(), std::move(files));
        // Equal lists alone would not show that the day was noticed, so this looks for an item
        // that the lists read on 1 January did not hold.
        ASSERT_TRUE(std::any_of(opened.items().begin(), opened.items().end(),
                                [](const quillet::Item& item) { return item.title == "Call Ana"; }));
        sameAsOwnReload(opened);
    }
}

TEST(StoreLists, UnchangedReloadNotifiesNobody) {
    StoreFixture f;
    AppStore& store = f.store();
    addTask(store, "A");
    store.repo().createGoal("Work", {}, std::nullopt, "");
    store.reloadAll();
    // The first reload has already announced "A" and "Work", so whatever is counted from here
    // comes from the second reload, which finds the same rows.
    StoreSignalCounter counter(store);
    store.reloadAll();
    EXPECT_EQ(counter.notified(), QStringList());
    EXPECT_EQ(counter.resets(), 0);
}

TEST(StoreLists, OneChangedListNotifiesAndResetsOnlyThatList) {
    StoreFixture f;
    AppStore& store = f.store();
    // Publishes what a new database already holds, such as the categories, so that the goal is the
    // only difference the second reload finds.
    store.reloadAll();
    StoreSignalCounter counter(store);
    store.repo().createGoal("Work", {}, std::nullopt, "");
    store.reloadAll();
    // A goal write leaves an outbox row too.
    EXPECT_EQ(counter.notified(), QStringList({"goals", "outboxPending"}));
    EXPECT_EQ(counter.resets(), 1);
}

TEST(StoreLists, FailingStepKeepsTheRestAndLogsOnce) {
    StoreFixture f;
    AppStore& store = f.store();
    addTask(store, "A");
    store.reloadAll();
    const auto itemsBefore = store.items();
    store.repo().createGoal("Work", {}, std::nullopt, "");
    // The person and "B" are written so that the people and item lists would change if their steps
    // ran. Without them an old value and a new one would look the same.
    store.repo().createPerson("Budi", "", "", {}, "", "");
    addTask(store, "B");
    // Makes the people step fail in the middle of the reload, after the goals were already taken
    // over.
    store.db().execScript("ALTER TABLE people RENAME TO people_gone;");
    f.store().setSyncStatusText("Synced · 12ms"); // step 12 never runs
    store.reloadAll();
    EXPECT_EQ(store.goals().size(), 1u);   // written before the failure
    EXPECT_EQ(store.people().size(), 0u);  // old value
    EXPECT_EQ(store.items(), itemsBefore); // old value
    // With no sync configured, a complete reload would put "Local-First · 0ms" here. The text
    // surviving shows that the reload stopped at the failure instead of going on with the later
    // steps.
    EXPECT_EQ(store.syncStatusText(), "Synced · 12ms");
    EXPECT_EQ(f.console->lines.size(), 1);
    EXPECT_TRUE(f.console->lines.value(0).startsWith("[Quillet reload error] "));
}

TEST(StoreLists, StatusTextResetsOnlyWhenNotConfigured) {
    StoreFixture f;
    AppStore& store = f.store();
    store.setSyncStatusText("Syncing...");
    store.reloadAll();
    EXPECT_EQ(store.syncStatusText(), "Local-First · 0ms");
    // With a host and the client mode set, the text belongs to the sync, and a reload must not
    // overwrite it.
    store.setHostURL("http://pc:8080");
    store.setSyncMode("client");
    store.setSyncStatusText("Syncing...");
    store.reloadAll();
    EXPECT_EQ(store.syncStatusText(), "Syncing...");
}

TEST(StoreLists, SearchRecent) {
    StoreFixture f;
    AppStore& store = f.store();
    addTask(store, "Report draft");
    addTask(store, "Meeting notes", std::nullopt, ItemKind::note);
    const auto done = store.repo().createItem("Report sent", "Report sent", ItemKind::task, ItemStatus::done,
                                              ItemPriority::normal);
    store.reloadAll();
    // Sorted because the cases check which items are found, not their order.
    auto titles = [](const std::vector<quillet::Item>& items) {
        QStringList out;
        for (const auto& item : items) out << QString::fromStdString(item.title);
        out.sort();
        return out;
    };
    struct Case {
        QString query;
        QString kind;
        QStringList expected;
    };
    // A query that is blank once trimmed gives the recent items narrowed by kind, so "Report
    // sent", which is done, is absent there. The kind is compared with its case: "Task" matches
    // nothing, while "task" does. Text around a real query is trimmed too, so " report " finds the
    // same two items as "report".
    const Case cases[] = {
        {"  ", "note", {"Meeting notes"}},
        {"  ", "Task", {}},
        {" \n", "all", {"Meeting notes", "Report draft"}},
        {"report", "all", {"Report draft", "Report sent"}}, // the search includes done items
        {"report", "note", {}},
        {" report ", "task", {"Report draft", "Report sent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString() + "/" + c.kind.toStdString());
        EXPECT_EQ(titles(store.searchRecent(c.query, c.kind)), c.expected);
    }
    // A broken search is an empty result, not printed.
    store.db().execScript("DROP TABLE items_fts;");
    // Dropping the search table breaks the database for good, so this stays after all the cases.
    EXPECT_TRUE(store.searchRecent("report", "all").empty());
    EXPECT_TRUE(f.console->lines.isEmpty());
    (void)done;
}

TEST(StoreLists, SelectFilterClearsGoalAndSearchKeepsSubFilterReloadsOnce) {
    StoreFixture f;
    AppStore& store = f.store();
    const auto goal = store.repo().createGoal("Work", {}, std::nullopt, "");
    store.reloadAll();
    store.selectGoal(QString::fromStdString(goal.id));
    // Has to come after selectGoal, which sets the sub-filter back to all. A value other than the
    // default is needed to see that selectFilter leaves it alone.
    store.setGoalSubFilter(quillet::GoalSubFilter::note);
    store.setSearchQuery("x");
    // Written after the last setter and before the spies, so its arrival in the list and in the
    // done count is first seen by the reload inside selectFilter.
    store.repo().createItem("Finished", "Finished", ItemKind::task, ItemStatus::done, ItemPriority::normal);
    QSignalSpy items(&store, &AppStore::itemsChanged);
    QSignalSpy done(&store, &AppStore::doneCountChanged);

    store.selectFilter(PillFilter::done);
    EXPECT_FALSE(store.activeGoalId().has_value());
    EXPECT_EQ(store.activeFilter(), PillFilter::done);
    EXPECT_EQ(store.searchQuery(), "");
    EXPECT_EQ(store.goalSubFilter(), quillet::GoalSubFilter::note);
    // Goal, search and filter all change in this call, but the list is published once, with all
    // three in place. A reload after each change could show lists for half-made selections.
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(done.count(), 1); // one reload
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].title, "Finished");
}

TEST(StoreLists, SelectGoalResetsSubFilterAndSearchEvenForTheSameGoal) {
    StoreFixture f;
    AppStore& store = f.store();
    const auto goal = store.repo().createGoal("Work", {}, std::nullopt, "");
    store.repo().createItem("In goal", "In goal", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                            std::nullopt, std::nullopt, {goal.id});
    // Dated on the fixture's today and outside the goal, so it would show up if the list were
    // chosen by day and not by goal.
    addTask(store, "Elsewhere", "2025-01-02");
    store.setActiveFilter(PillFilter::archived);
    store.selectGoal(QString::fromStdString(goal.id));
    store.setGoalSubFilter(quillet::GoalSubFilter::done);
    store.setSearchQuery("x");
    // Choosing the goal that is already active is not a no-op: it still clears the sub-filter and
    // the search, and reloads, so no reloadAll is needed before the list is checked.
    store.selectGoal(QString::fromStdString(goal.id));
    EXPECT_EQ(store.goalSubFilter(), quillet::GoalSubFilter::all);
    EXPECT_EQ(store.searchQuery(), "");
    // The filter is kept for later but does not narrow the goal's list: "In goal" is a task to do,
    // not archived, and is still shown.
    EXPECT_EQ(store.activeFilter(), PillFilter::archived);
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].title, "In goal");
}

TEST(StoreLists, SearchQueryReachesTheMainListUntrimmed) {
    StoreFixture f;
    AppStore& store = f.store();
    addTask(store, "Report draft");
    store.setSearchQuery(" report ");
    store.reloadAll();
    // The state keeps the spaces as typed, unlike searchRecent, which trims its query. The search
    // still finds the item with them.
    EXPECT_EQ(store.listState().searchQuery, " report ");
    EXPECT_EQ(store.items().size(), 1u);
}

TEST(StoreLists, ModelsPassTheModelTester) {
    StoreFixture f;
    AppStore& store = f.store();
    // The testers are attached while the models are still empty of these rows, so they watch the
    // reload that fills them. In Fatal mode a broken model rule ends the whole test process
    // instead of failing one expectation.
    QAbstractItemModelTester itemsTester(store.itemsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester goalsTester(store.goalsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    store.repo().createGoal("Work", {}, std::nullopt, "");
    addTask(store, "A", "2025-01-02");
    store.reloadAll();
    const QModelIndex first = store.itemsModel()->index(0);
    // Roles are looked up by name, as QML delegates do, so the test does not depend on their
    // numbers.
    const auto roles = store.itemsModel()->roleNames();
    EXPECT_EQ(store.itemsModel()->data(first, roles.key("title")).toString(), "A");
    // The kind leaves the model as text, not as the enum's number, so a delegate can compare it
    // with "task".
    EXPECT_EQ(store.itemsModel()->data(first, roles.key("kind")).toString(), "task");
    EXPECT_EQ(store.itemsModel()->property("count").toInt(), 1);
}
