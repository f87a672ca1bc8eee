// The drawer's rules without a display: selection, counts, the hand-over order, goals, the search
// mode with its recent list, and the delayed focus on the store's scheduler.
#include "drawer/drawer_view_model.h"
#include "store/conversions.h"
#include "support/store_fixture.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Runs a DrawerViewModel against a real store and no window. Tests write rows through the store's
// repo, call reloadAll() to bring them to the drawer, then call the model's actions and read back
// its row maps, its signals and the store's own state. The fixture connects model and store before
// any data exists, so what a test sees has come through a later change. Delays pass only when a
// test advances the fixture's scheduler, which makes focus timing exact to the millisecond.
constexpr const char* yesterday = "2025-01-01";

class DrawerModelTest : public ::testing::Test {
protected:
    void SetUp() override { model.setStore(&store()); }

    AppStore& store() { return f.store(); }

    // Writes straight to the repo, so the drawer learns of the item at the next reloadAll(). The
    // title serves as both of the first two arguments.
    Item add(const std::string& title, ItemKind kind = ItemKind::task, ItemStatus status = ItemStatus::todo,
             std::optional<std::string> date = std::nullopt, std::vector<std::string> goals = {}) {
        return store().repo().createItem(title, title, kind, status, ItemPriority::normal, "", date, std::nullopt,
                                         goals);
    }

    Goal goal(const std::string& title) { return store().repo().createGoal(title, {}, std::nullopt, ""); }

    // Collects every selected row instead of the first, so a test can tell no selection from one
    // and would notice two at once.
    QStringList selectedNavFilters() const {
        QStringList out;
        for (const QVariant& row : model.navRows())
            if (row.toMap()["selected"].toBool()) out << row.toMap()["filter"].toString();
        return out;
    }
    // An unknown label gives an empty map, so a comparison with an expected number fails instead
    // of the lookup crashing.
    QVariantMap navRow(const QString& label) const {
        for (const QVariant& row : model.navRows())
            if (row.toMap()["label"] == label) return row.toMap();
        return {};
    }
    QStringList recentTitles() {
        QStringList out;
        for (int i = 0; i < model.filteredRecent()->count(); ++i) out << model.filteredRecent()->get(i)["title"].toString();
        return out;
    }

    // Has to stand before the model: members are destroyed in reverse order, so the drawer goes
    // while its store still exists.
    StoreFixture f;
    DrawerViewModel model;
};

TEST_F(DrawerModelTest, SelectionFollowsTheStore) {
    const Goal work = goal("Work");
    store().reloadAll();
    const QString workId = QString::fromStdString(work.id);
    struct Case {
        const char* name;
        std::function<void(AppStore&)> arrange;
        QStringList navSelected;
        bool goalSelected;
    };
    // The cases share one store and run in this order, so each starts with selectFilter() to
    // replace what the last one left. With a goal open the "all" row loses its mark even though
    // that filter was chosen just before.
    const Case cases[] = {
        {"filter all", [](AppStore& s) { s.selectFilter(PillFilter::all); }, {"all"}, false},
        {"filter done", [](AppStore& s) { s.selectFilter(PillFilter::done); }, {"done"}, false},
        {"goal open", [&](AppStore& s) { s.selectFilter(PillFilter::all); s.selectGoal(workId); }, {}, true},
        {"blank query",
         [](AppStore& s) {
             // Two spaces match nothing in particular, yet the query is not empty, and that is
             // enough to take the mark off the "all" row.
             s.selectFilter(PillFilter::all);
             s.setSearchQuery("  ");
         },
         {},
         false},
        // The Today button has no selected look, and there is no row for today.
        {"today", [](AppStore& s) { s.selectFilter(PillFilter::today); }, {}, false},
    };
    for (const Case& c : cases) {
        c.arrange(store());
        EXPECT_EQ(selectedNavFilters(), c.navSelected) << c.name;
        // Fatal, because the next line reads element 0.
        ASSERT_EQ(model.goalRows().size(), 1) << c.name;
        EXPECT_EQ(model.goalRows()[0].toMap()["selected"].toBool(), c.goalSelected) << c.name;
    }
}

TEST_F(DrawerModelTest, CountsAndTheBellDot) {
    // Nothing counted: no numbers, no dot.
    EXPECT_EQ(navRow("Waiting")["rightText"], "");
    EXPECT_EQ(navRow("Done")["rightText"], "");
    EXPECT_FALSE(model.bellDot());
    EXPECT_EQ(model.contactsCountText(), "");
    EXPECT_TRUE(model.goalRows().isEmpty());

    // A carry-over task alone lights the bell.
    QSignalSpy changed(&model, &DrawerViewModel::viewChanged);
    add("left over", ItemKind::task, ItemStatus::todo, yesterday);
    store().reloadAll();
    // At least one, since how often a single reload signals is not part of the rule.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(navRow("Waiting")["rightText"], "");
    EXPECT_TRUE(model.bellDot());

    add("wait 1", ItemKind::task, ItemStatus::waiting);
    add("wait 2", ItemKind::task, ItemStatus::waiting);
    add("done", ItemKind::task, ItemStatus::done);
    store().repo().createPerson("Ana", "", "", {}, "", "");
    store().reloadAll();
    // Of the four items two are waiting and one is done; the carried-over one adds to neither
    // number.
    EXPECT_EQ(navRow("Waiting")["rightText"], "2");
    EXPECT_EQ(navRow("Done")["rightText"], "1");
    EXPECT_EQ(model.contactsCountText(), "1");
}

TEST_F(DrawerModelTest, GoalRowsAndMenuHeader) {
    const Goal work = goal("Work");
    const Goal home = goal("Home");
    add("Plan", ItemKind::note, ItemStatus::todo, std::nullopt, {work.id});
    add("Minutes", ItemKind::note, ItemStatus::todo, std::nullopt, {work.id});
    add("Fix tap", ItemKind::task, ItemStatus::todo, std::nullopt, {home.id});
    store().reloadAll();
    ASSERT_EQ(model.goalCount(), 2);
    // Rows are picked by title because the order of the goals is not what is tested. A goal that
    // is missing leaves its map empty and fails the checks below.
    QVariantMap workRow, homeRow;
    for (const QVariant& row : model.goalRows()) {
        if (row.toMap()["title"] == "Work") workRow = row.toMap();
        if (row.toMap()["title"] == "Home") homeRow = row.toMap();
    }
    // No open tasks: no number in the row, but the header still counts 0.
    EXPECT_EQ(workRow["openTasksText"], "");
    EXPECT_EQ(workRow["menuHeader"], "Work · 0 open · 2 notes");
    EXPECT_EQ(homeRow["openTasksText"], "1");
    EXPECT_EQ(homeRow["menuHeader"], "Home · 1 open · 0 notes");
    // Compared as colours, so a different spelling of the same hex value would still match.
    EXPECT_EQ(workRow["color"].value<QColor>(), QColor(QString::fromStdString(work.colorHex)));
}

// Store actions take effect before the drawer asks to close; the hand-overs leave the store alone.
TEST_F(DrawerModelTest, HandOver) {
    const Goal work = goal("Work");
    add("recent one");
    store().reloadAll();
    const QString workId = QString::fromStdString(work.id);
    // A case either closes the drawer or sends one request, not both: "request" is compared only
    // when "closes" is false.
    struct Case {
        const char* name;
        std::function<void(DrawerViewModel&)> act;
        bool closes;
        const char* filterAfter; // "" = unchanged (done)
        bool goalAfter;
        const char* request;
    };
    const Case cases[] = {
        {"today", [](DrawerViewModel& m) { m.chooseToday(); }, true, "today", false, ""},
        {"nav row", [](DrawerViewModel& m) { m.chooseFilter("archived"); }, true, "archived", false, ""},
        {"bell", [](DrawerViewModel& m) { m.chooseBell(); }, true, "waiting", false, ""},
        {"goal row", [&](DrawerViewModel& m) { m.chooseGoal(workId); }, true, "done", true, ""},
        {"close", [](DrawerViewModel& m) { m.close(); }, true, "done", false, ""},
        {"escape", [](DrawerViewModel& m) { m.escape(); }, true, "done", false, ""},
        {"contacts", [](DrawerViewModel& m) { m.chooseContacts(); }, false, "done", false, "people"},
        {"settings", [](DrawerViewModel& m) { m.chooseSettings(); }, false, "done", false, "settings"},
        {"recent item", [](DrawerViewModel& m) { m.chooseRecent(0); }, false, "done", false, "item"},
    };
    for (const Case& c : cases) {
        // The filter has to be set before the query, because switching the filter clears the
        // search and "x" would be lost. Together the two calls also have to drop the goal opened
        // by the "goal row" case, since the cases after it expect none.
        store().selectFilter(PillFilter::done);
        store().setSearchQuery("x");
        QStringList events;
        QString filterAtClose;
        auto connections = {
            QObject::connect(&model, &DrawerViewModel::closeRequested,
                             [&] {
                                 events << "close";
                                 // Shows the order of events. The query is "x" before the action,
                                 // so finding it empty here proves that the switch came before the
                                 // close. If the drawer asked to close first, this would record
                                 // "unchanged" and the comparison with "today" would fail.
                                 filterAtClose = store().listState().searchQuery.empty()
                                                     ? enumText(store().activeFilter())
                                                     : QStringLiteral("unchanged");
                             }),
            QObject::connect(&model, &DrawerViewModel::peopleRequested, [&] { events << "people"; }),
            QObject::connect(&model, &DrawerViewModel::settingsRequested, [&] { events << "settings"; }),
            QObject::connect(&model, &DrawerViewModel::itemSelected, [&](const QVariantMap& item) {
                events << "item";
                EXPECT_EQ(item["title"], "recent one");
            }),
        };
        c.act(model);
        // The handlers refer to events and filterAtClose, which end with this round; left
        // connected, they would write to dead variables in the next one.
        for (const auto& connection : connections) QObject::disconnect(connection);

        // Opening a goal leaves the filter at "done", so the filter alone would not show that this
        // case switched.
        const bool switched = std::string(c.filterAfter) != "done" || c.goalAfter;
        // Comparing the whole list also rules out a second signal, such as a close following a
        // request.
        EXPECT_EQ(events, c.closes ? QStringList{"close"} : QStringList{c.request}) << c.name;
        EXPECT_EQ(enumText(store().activeFilter()), c.filterAfter) << c.name;
        EXPECT_EQ(store().activeGoalId().has_value(), c.goalAfter) << c.name;
        // Switching clears the home search; the rest keep it.
        EXPECT_EQ(store().searchQuery(), switched ? "" : "x") << c.name;
        if (switched) {
            EXPECT_EQ(filterAtClose, c.filterAfter) << c.name;
        }
    }
}

TEST_F(DrawerModelTest, GoalEditorAndDelete) {
    const Goal work = goal("Work");
    goal("Home");
    store().reloadAll();
    const QString workId = QString::fromStdString(work.id);
    QSignalSpy closing(&model, &DrawerViewModel::closeRequested);

    model.editGoal(workId);
    EXPECT_TRUE(model.showGoalSheet());
    EXPECT_EQ(model.editingGoal()->id, work.id);
    model.setShowGoalSheet(false);
    // Comes after an edit on purpose: the goal edited before must not linger in the editor for a
    // new one.
    model.newGoal();
    EXPECT_TRUE(model.showGoalSheet());
    EXPECT_TRUE(model.editingGoalValue().isNull());

    // A failing delete changes nothing but the console.
    store().db().execute("CREATE TEMP TRIGGER no_goal_updates BEFORE UPDATE ON goals "
                         "BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // The trigger aborts updates of goals, and the delete fails on it, so deleting a goal goes
    // through an UPDATE. Being temporary, the trigger exists only on this connection, and it is
    // dropped below so that the second delete can succeed.
    model.deleteGoal(workId);
    ASSERT_EQ(f.console->lines.size(), 1);
    EXPECT_TRUE(f.console->lines[0].startsWith("[Quillet deleteGoal error] ")) << f.console->lines[0].toStdString();
    EXPECT_EQ(model.goalCount(), 2);
    store().db().execute("DROP TRIGGER no_goal_updates");

    // Deleting the open goal keeps the drawer open with no row selected.
    store().selectGoal(workId);
    model.deleteGoal(workId);
    EXPECT_EQ(model.goalCount(), 1);
    EXPECT_TRUE(selectedNavFilters().isEmpty());
    for (const QVariant& row : model.goalRows()) EXPECT_FALSE(row.toMap()["selected"].toBool());
    EXPECT_EQ(closing.count(), 0);
}

TEST_F(DrawerModelTest, RecentListLimitsAndTitles) {
    // The 70 items exceed both limits. The 40 tasks and 30 notes expected below also fix the order
    // of the steps: the kind is filtered before the list is cut to 50. Cutting first would leave
    // 50 items in all, too few to give 40 of one kind and 30 of the other.
    for (int i = 0; i < 40; ++i) add("Plan task " + std::to_string(i));
    for (int i = 0; i < 30; ++i) add("Plan note " + std::to_string(i), ItemKind::note);
    store().reloadAll();

    // Outside search mode at most 14; in it 50, blanks included.
    EXPECT_EQ(model.filteredRecent()->count(), 14);
    EXPECT_EQ(model.recentTitle(), "All");
    model.toggleSearch();
    EXPECT_EQ(model.filteredRecent()->count(), 50);
    model.setSearchText("   ");
    // The clear button goes by the raw text, the query by what is left without blanks, so three
    // spaces show the button but do not search.
    EXPECT_TRUE(model.showClearButton());
    EXPECT_FALSE(model.hasSearchQuery());
    EXPECT_EQ(model.recentTitle(), "All");
    EXPECT_EQ(model.filteredRecent()->count(), 50);

    // "Results (50)" is the length of the shown list, not the 70 matches. "note" with tasks only
    // gives 0, because the titles that contain the word belong to notes.
    struct Case {
        const char* text;
        const char* kind;
        const char* title;
        int count;
    } cases[] = {
        {"   ", "task", "All · Tasks", 40},
        {"", "note", "All · Notes", 30},
        {"plan", "all", "Results (50)", 50},
        // The result count, not the kind, while a query is typed.
        {"plan", "task", "Results (40)", 40},
        {"note", "task", "Results (0)", 0},
        {"zzz", "all", "Results (0)", 0},
    };
    for (const auto& c : cases) {
        model.setRecentKindFilter(c.kind);
        model.setSearchText(c.text);
        EXPECT_EQ(model.recentTitle(), c.title) << c.text << " " << c.kind;
        EXPECT_EQ(model.filteredRecent()->count(), c.count) << c.text << " " << c.kind;
        if (std::string(c.kind) == "task") {
            for (int i = 0; i < model.filteredRecent()->count(); ++i)
                EXPECT_EQ(model.filteredRecent()->get(i)["kind"], "task");
        }
    }
    // The last case left "zzz" in the field; the text for an empty list depends on whether a query
    // is typed.
    EXPECT_EQ(model.emptyRecentText(), "No results.");
}

TEST_F(DrawerModelTest, EmptyStoreAndKindCycle) {
    EXPECT_EQ(model.filteredRecent()->count(), 0);
    EXPECT_EQ(model.emptyRecentText(), "No items yet.");

    QStringList seen;
    // Three steps are one full round from the starting "all". The flag is printed as 1 or 0, and
    // the funnel is inactive only at "all".
    for (int i = 0; i < 3; ++i) {
        model.cycleKind();
        seen << QStringLiteral("%1:%2").arg(model.recentKindFilter()).arg(model.funnelActive());
    }
    EXPECT_EQ(seen, QStringList({"task:1", "note:1", "all:0"}));
    // A value outside the cycle is followed by "task".
    model.setRecentKindFilter("bogus");
    model.cycleKind();
    EXPECT_EQ(model.recentKindFilter(), "task");
}

TEST_F(DrawerModelTest, ReloadBringsNewMatchesWhileOpen) {
    model.toggleSearch();
    model.setSearchText("invoice");
    EXPECT_EQ(model.filteredRecent()->count(), 0);
    // Written behind the store's back: only the reload tells the drawer.
    add("Pay invoice");
    EXPECT_EQ(model.filteredRecent()->count(), 0);
    // The drawer applies the query it already holds to the reloaded items, so nobody has to type
    // again.
    store().reloadAll();
    EXPECT_EQ(recentTitles(), QStringList{"Pay invoice"});
    EXPECT_EQ(model.recentTitle(), "Results (1)");
}

TEST_F(DrawerModelTest, SubmitHandsTheTextAsTyped) {
    const Goal work = goal("Work");
    store().reloadAll();
    // Filter first, then goal: selecting a filter afterwards would close the goal, and submitting
    // would have nothing to clear.
    store().selectFilter(PillFilter::done);
    store().selectGoal(QString::fromStdString(work.id));
    // Created after the setup, so it counts only the submit, which changes the query and drops the
    // goal but may reload just once.
    QSignalSpy reloaded(&store(), &AppStore::reloaded);
    QSignalSpy closing(&model, &DrawerViewModel::closeRequested);
    model.toggleSearch();
    model.setSearchText("  plan ");
    model.submitSearch();
    EXPECT_EQ(store().searchQuery(), "  plan ");
    EXPECT_FALSE(store().activeGoalId());
    EXPECT_EQ(store().activeFilter(), PillFilter::done);
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_EQ(closing.count(), 1);
}

TEST_F(DrawerModelTest, FocusTimingAndLeavingSearchMode) {
    // The header toggle: focus 0.1 s later.
    model.toggleSearch();
    EXPECT_TRUE(model.showSearch());
    EXPECT_FALSE(model.searchFocused());
    // 99 ms is still too early and one more makes 100, so the two steps pin the delay from both
    // sides.
    f.scheduler->advance(99);
    EXPECT_FALSE(model.searchFocused());
    f.scheduler->advance(1);
    EXPECT_TRUE(model.searchFocused());

    // Leaving by the toggle or by Cancel empties the field and drops the focus.
    for (auto leave : {&DrawerViewModel::toggleSearch, &DrawerViewModel::cancelSearch}) {
        // On the first pass search mode is still on from above, and toggling would leave it; only
        // the second pass has to enter it again.
        if (!model.showSearch()) model.toggleSearch();
        f.scheduler->advance(100);
        model.setSearchText("abc");
        (model.*leave)();
        EXPECT_FALSE(model.showSearch());
        EXPECT_FALSE(model.searchFocused());
        EXPECT_EQ(model.searchText(), "");
    }

    // Clear keeps the focus; Escape in search mode is Cancel and does not close.
    model.toggleSearch();
    f.scheduler->advance(100);
    model.setSearchText("abc");
    model.clearSearch();
    EXPECT_TRUE(model.searchFocused());
    QSignalSpy closing(&model, &DrawerViewModel::closeRequested);
    model.escape();
    EXPECT_FALSE(model.showSearch());
    EXPECT_EQ(closing.count(), 0);
}

TEST_F(DrawerModelTest, OpenedInSearchMode) {
    DrawerViewModel drawer;
    // Set before the store, so that search mode is already on when the first check runs.
    drawer.setStartWithSearch(true);
    drawer.setStore(&store());
    // In search mode from the first frame, before start() runs.
    EXPECT_TRUE(drawer.showSearch());
    drawer.start();
    // Opening in search mode waits 150 ms from start(), not the toggle's 100; 149 and then 1 mark
    // the exact edge.
    f.scheduler->advance(149);
    EXPECT_FALSE(drawer.searchFocused());
    f.scheduler->advance(1);
    EXPECT_TRUE(drawer.searchFocused());
}

TEST_F(DrawerModelTest, FocusTimerOutlivingTheDrawerIsHarmless) {
    {
        DrawerViewModel drawer;
        drawer.setStore(&store());
        drawer.toggleSearch();
    }
    // Passes the 100 ms at which the destroyed drawer's focus was due. A callback that still
    // reached for the drawer would touch freed memory here, so getting past this line is the test.
    f.scheduler->advance(200);
    SUCCEED();
}

} // namespace
