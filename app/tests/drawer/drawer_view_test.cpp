// The drawer offscreen over a prepared store: clicks, keys, the goal menu and editor, search mode,
// and pictures of its main states and the states a user reaches. Any QML warning fails.
#include "drawer/drawer_view_model.h"
#include "support/screen_window_fixture.h"
#include "theme/theme.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Sends mouse and key events to a DrawerView and checks the result in three places: the items on
// screen, the view model taken from the view, and the store. A test fills the store, calls show()
// to load the screen and find the model, then acts and calls settle() before it looks. The view
// runs with its animations off, and the focus delays wait for the fixture's scheduler. The macro
// links in the static QML plugin, whose types the screen needs.
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// The window hands the drawer its search start.
const QByteArray drawerScreen = R"(
    property bool startWithSearch: false
    DrawerView {
        objectName: "drawer"
        anchors.fill: parent
        animated: false
        startWithSearch: window.startWithSearch
    }
)";

class DrawerViewTest : public ScreenWindowFixture {
protected:
    DrawerViewTest() : ScreenWindowFixture({.content = drawerScreen, .screenshotPrefix = "drawer_"}) {}
    // The search start travels as a window property to which the view is bound, so it holds from
    // the first frame. A fatal failure inside showScreen() ends only that function, hence the
    // wrapper that stops here before the screen is used.
    void show(bool startWithSearch = false) {
        ASSERT_NO_FATAL_FAILURE(showScreen("drawer", {{"startWithSearch", startWithSearch}}));
        drawer = screen;
        model = drawer->property("viewModel").value<DrawerViewModel*>();
        ASSERT_TRUE(model);
        settle();
    }
    // Closing is read from the view's own property, as the window around it stays open.
    bool presented() { return drawer->property("isPresented").toBool(); }
    // A popup that cannot be found counts as not open.
    bool popupOpen(const QString& name) {
        QObject* popup = harness->find(name);
        return popup && popup->property("opened").toBool();
    }
    Item add(const std::string& title, ItemKind kind = ItemKind::task, ItemStatus status = ItemStatus::todo,
             std::optional<std::string> date = std::nullopt, std::vector<std::string> goals = {}) {
        return store().repo().createItem(title, title, kind, status, ItemPriority::normal, "", date, std::nullopt,
                                         goals);
    }
    // Two goals (Work with notes only, Home with an open task), waiting, done and carried-over
    // tasks, and a person.
    void fillStore() {
        // Kept in a member because tests need its id later; Home is only ever looked up through
        // its row.
        work = store().repo().createGoal("Work", {}, std::nullopt, "");
        const Goal home = store().repo().createGoal("Home", {}, std::nullopt, "");
        add("Quarterly plan", ItemKind::note, ItemStatus::todo, std::nullopt, {work.id});
        add("Meeting minutes", ItemKind::note, ItemStatus::todo, std::nullopt, {work.id});
        add("Fix the tap", ItemKind::task, ItemStatus::todo, std::nullopt, {home.id});
        add("Reply to landlord", ItemKind::task, ItemStatus::waiting);
        // The past date makes this the carried-over task.
        add("Plan the trip", ItemKind::task, ItemStatus::todo, "2025-01-01");
        add("Pay rent", ItemKind::task, ItemStatus::done);
        store().repo().createPerson("Ana", "", "", {}, "", "");
        store().reloadAll();
    }

    // Null until show() has run, so tests that prepare the store first must not touch them before
    // that.
    QQuickItem* drawer = nullptr;
    DrawerViewModel* model = nullptr;
    Goal work;
};

TEST_F(DrawerViewTest, MenuWithGoalsCountsAndTheGoalMenu) {
    fillStore();
    store().selectGoal(QString::fromStdString(work.id));
    show();
    EXPECT_TRUE(shown("drawerNavigation"));
    EXPECT_TRUE(shown("drawerFooter"));
    EXPECT_FALSE(shown("drawerSearchRow"));
    // The names "dot" and "count" are looked up inside a named parent, because several rows have a
    // part called "count".
    EXPECT_TRUE(findQuickItem(find("drawerBell"), "dot")->isVisible());
    EXPECT_EQ(findQuickItem(find("drawerNav_waiting"), "count")->property("text"), "1");
    EXPECT_FALSE(findQuickItem(find("drawerNav_all"), "count")->isVisible());
    EXPECT_EQ(text("drawerContactsCount"), "1");
    EXPECT_EQ(text("drawerUserName"), "Ilvo");
    EXPECT_EQ(text("drawerSyncStatus"), QString::fromUtf8("Local-First · 0ms"));
    EXPECT_EQ(text("drawerRecentTitle"), "All");
    screenshot("menu");

    // Right click on Work (no open tasks, two notes): the menu with its header.
    QQuickItem* workRow = nullptr;
    // The row's object name carries its index, so the index is found through the title instead of
    // assuming an order.
    for (int i = 0; i < 2; ++i)
        if (model->goalRows()[i].toMap()["title"] == "Work") workRow = find(QStringLiteral("drawerGoal_%1").arg(i));
    ASSERT_TRUE(workRow);
    EXPECT_FALSE(findQuickItem(workRow, "count")->isVisible());
    clickQuickItem(workRow, Qt::RightButton);
    settle();
    ASSERT_TRUE(popupOpen("drawerGoalMenu"));
    EXPECT_TRUE(presented()); // the right click chose no goal, which would close the drawer
    EXPECT_EQ(text("drawerGoalMenuHeader"), "Work · 0 open · 2 notes");
    screenshot("goal_menu");

    click("drawerGoalMenuEdit");
    ASSERT_TRUE(popupOpen("drawerGoalSheet"));
    EXPECT_EQ(model->editingGoal()->id, work.id);
    screenshot("edit_goal_sheet");
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(popupOpen("drawerGoalSheet"));
    // Escape closes the popup on the view's side, so the model's flag has to follow. If it stayed
    // true, the next request to open the sheet would change nothing.
    EXPECT_FALSE(model->showGoalSheet());
    EXPECT_TRUE(presented());

    // "New Goal" after "Edit Goal": an empty editor, palette index the goal count.
    click("drawerNewGoal");
    ASSERT_TRUE(popupOpen("drawerGoalSheet"));
    // The sheet loads its content itself, so the editor is reached through the property that holds
    // the loaded item.
    QObject* editor = harness->find("drawerGoalSheet")->property("contentItemLoaded").value<QObject*>();
    ASSERT_TRUE(editor);
    // An absent goal may arrive from QML as null or as an invalid value, and either one means an
    // empty editor.
    EXPECT_TRUE(editor->property("goal").isNull() || !editor->property("goal").isValid());
    EXPECT_EQ(editor->property("defaultPaletteIdx").toInt(), 2);
}

TEST_F(DrawerViewTest, LongPressOpensTheGoalMenuAndDeleteKeepsTheDrawer) {
    fillStore();
    store().selectGoal(QString::fromStdString(work.id));
    show();
    // With two goals, Work is in row 0 or else in row 1.
    const int workIndex = model->goalRows()[0].toMap()["title"] == "Work" ? 0 : 1;
    QQuickItem* row = find(QStringLiteral("drawerGoal_%1").arg(workIndex));
    // The press-and-hold timer runs on real time; its signal is what the row answers.
    ASSERT_TRUE(QMetaObject::invokeMethod(row, "pressAndHold"));
    settle();
    ASSERT_TRUE(popupOpen("drawerGoalMenu"));
    EXPECT_EQ(text("drawerGoalMenuHeader"), "Work · 0 open · 2 notes");
    click("drawerGoalMenuDelete");
    EXPECT_TRUE(presented());
    EXPECT_EQ(model->goalCount(), 1);
    EXPECT_FALSE(store().activeGoalId());
    // Guards the loop below, which would pass without checking anything on an empty list.
    EXPECT_TRUE(model->navRows().size() == 5);
    for (const QVariant& r : model->navRows()) EXPECT_FALSE(r.toMap()["selected"].toBool());
}

TEST_F(DrawerViewTest, RowsSwitchTheStoreThenClose) {
    fillStore();
    show();
    click("drawerNav_done");
    EXPECT_EQ(store().activeFilter(), PillFilter::done);
    EXPECT_FALSE(presented());
}

TEST_F(DrawerViewTest, HandOversOnlySignal) {
    fillStore();
    show();
    // These signals are declared in QML and have no C++ member to point to, so the spies name them
    // by their text signature. An untyped QML parameter appears there as QVariant.
    QSignalSpy people(drawer, SIGNAL(openPeople()));
    QSignalSpy settings(drawer, SIGNAL(openSettings()));
    QSignalSpy selected(drawer, SIGNAL(selectItem(QVariant)));
    click("drawerContacts");
    click("drawerFooter");
    click("drawerRecentItem_0");
    EXPECT_EQ(people.count(), 1);
    EXPECT_EQ(settings.count(), 1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().first().toMap()["title"], QString::fromStdString(store().recentItems().front().title));
    EXPECT_TRUE(presented());
    // The filter the store started with: none of the three clicks touched it.
    EXPECT_EQ(store().activeFilter(), PillFilter::today);
}

TEST_F(DrawerViewTest, SearchModeFromTheStart) {
    fillStore();
    // Together with "Quarterly plan" and "Plan the trip" these make five matches for "plan". Four
    // remain with tasks only, since "Quarterly plan" is a note.
    for (int i = 0; i < 3; ++i) add("Plan item " + std::to_string(i));
    store().reloadAll();
    show(true);
    // From the first frame: the search row, no navigation, no footer.
    EXPECT_TRUE(shown("drawerSearchRow"));
    EXPECT_FALSE(shown("drawerNavigation"));
    EXPECT_FALSE(shown("drawerFooter"));
    QQuickItem* field = find("drawerSearchField");
    EXPECT_FALSE(field->hasActiveFocus());
    // The full delay for a drawer opened in search mode; typing below depends on it, because keys
    // go to whatever holds the focus.
    fixture.scheduler->advance(150);
    settle();
    EXPECT_TRUE(field->hasActiveFocus());
    // The border is a grouped property, so it is read as an object first and its colour from that.
    EXPECT_EQ(find("drawerSearchPill")->property("border").value<QObject*>()->property("color").value<QColor>(),
              themePalette().qlAccent);

    typeText(window, "plan");
    settle();
    EXPECT_TRUE(shown("drawerSearchClear"));
    EXPECT_EQ(text("drawerRecentTitle"), "Results (5)");
    EXPECT_FALSE(shown("drawerRecentEmpty"));
    screenshot("search_results");

    // Tasks only: the funnel turns accent and the title still counts.
    click("drawerFunnel");
    EXPECT_EQ(text("drawerRecentTitle"), "Results (4)");
    screenshot("search_tasks_only");
    // From tasks the funnel goes to notes and then back to all, so the next search is not narrowed
    // by kind.
    click("drawerFunnel");
    click("drawerFunnel");
    EXPECT_EQ(model->recentKindFilter(), "all");

    // Added to the "plan" still in the field, which makes "planzzz" and matches nothing. It also
    // shows that clicking the funnel did not take the keyboard away from the field.
    typeText(window, "zzz");
    settle();
    EXPECT_EQ(text("drawerRecentTitle"), "Results (0)");
    EXPECT_TRUE(shown("drawerRecentEmpty"));
    EXPECT_EQ(text("drawerRecentEmpty"), "No results.");
    screenshot("search_no_results");

    // Clearing must leave the focus where it is: the "x" typed below arrives without another click
    // on the field.
    click("drawerSearchClear");
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_FALSE(shown("drawerSearchClear"));

    // Escape is Cancel first, then the close button.
    typeText(window, "x");
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(presented());
    EXPECT_FALSE(shown("drawerSearchRow"));
    EXPECT_TRUE(shown("drawerNavigation"));
    EXPECT_EQ(model->searchText(), "");
    // The first Escape already left search mode, so the same key now closes the drawer.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(presented());
}

TEST_F(DrawerViewTest, ToggleFocusesLaterAndSubmitHandsTheTextAsTyped) {
    const Goal goal = store().repo().createGoal("Work", {}, std::nullopt, "");
    store().reloadAll();
    store().selectGoal(QString::fromStdString(goal.id));
    show();
    click("drawerSearchToggle");
    EXPECT_TRUE(shown("drawerSearchRow"));
    QQuickItem* field = find("drawerSearchField");
    EXPECT_FALSE(field->hasActiveFocus());
    // The toggle's delay is 100 ms, shorter than the 150 of a drawer opened in search mode.
    fixture.scheduler->advance(100);
    settle();
    ASSERT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(text("drawerRecentEmpty"), "No items yet.");
    typeText(window, "  plan ");
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(store().searchQuery(), "  plan ");
    EXPECT_FALSE(store().activeGoalId());
    EXPECT_FALSE(presented());
}

TEST_F(DrawerViewTest, PicturesOfHoverFocusAndScroll) {
    fillStore();
    // With the six items from fillStore() there are 26, well past the 14 the list shows.
    for (int i = 0; i < 20; ++i) add("Recent item " + std::to_string(i));
    store().reloadAll();
    show();
    // Hovered row.
    QQuickItem* row = find("drawerNav_all");
    // QTest expects window coordinates, so the row's centre is mapped from the row to the scene
    // first.
    QTest::mouseMove(window, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    settle();
    EXPECT_TRUE(row->property("hovered").toBool());
    screenshot("hovered");
    // Keyboard focus on the Today button, after the header's three buttons.
    QTest::mouseMove(window, QPoint(2, 2));
    QStringList order;
    // The names are collected on the way so that a failure prints the real tab order, not just the
    // wrong last stop.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        settle();
        order << (window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString());
    }
    EXPECT_EQ(order.last(), "drawerToday") << order.join(",").toStdString();
    EXPECT_TRUE(find("drawerToday")->property("visualFocus").toBool());
    screenshot("keyboard_focus");
    // Scrolled to the end of the recent items: at most 14 of them.
    EXPECT_TRUE(shown("drawerRecentItem_13"));
    // Indexes start at 0, so item 13 is the fourteenth and item 14 must not exist.
    EXPECT_FALSE(find("drawerRecentItem_14"));
    QQuickItem* scroll = find("drawerScroll");
    // Content height less visible height is the furthest the column can scroll.
    scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
    screenshot("scrolled");
}

// Tab and Shift+Tab walk every row of the scrolled column; each row the keyboard reaches is
// scrolled into sight with its ring whole, past the last recent item to the footer and back.
TEST_F(DrawerViewTest, TheRowTheKeyboardReachesIsScrolledIntoSight) {
    fillStore();
    for (int i = 0; i < 20; ++i) add("Recent item " + std::to_string(i));
    store().reloadAll();
    show();
    QTest::mouseMove(window, QPoint(2, 2));
    QQuickItem* scroll = find("drawerScroll");
    // The focus ring reaches 2 pixels beyond the row on each side, so a row of 100 by 30 is tested
    // as 104 by 34. Both rectangles are mapped to the scene, which takes the current scroll
    // position into account.
    const auto inSight = [&](QQuickItem* item) {
        const QRectF view = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
        const QRectF ring = item->mapRectToScene(QRectF(-2, -2, item->width() + 4, item->height() + 4));
        return view.contains(ring);
    };
    QStringList walked;
    // The second pass starts where the first stopped: focus is on the footer, and Shift+Tab walks
    // back up from there.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // The bound ends the walk if focus goes round without meeting its last stop; the checks
        // after the loops then report what was missed.
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(window, key);
            settle();
            QQuickItem* focused = window->activeFocusItem();
            ASSERT_TRUE(focused);
            const QString name = focused->objectName();
            if (name == "drawerFooter") screenshot("keyboard_focus_footer");
            // The footer ends the way down and Today the way back, before the header buttons are
            // reached. Shift+Tab does not stop at once, because its first press has already moved
            // off the footer.
            if (name == "drawerFooter" || (key == Qt::Key_Backtab && name == "drawerToday")) break;
            // Other stops, such as goal rows and buttons, are passed over; only navigation rows
            // and recent items are measured.
            if (!name.startsWith("drawerRecentItem_") && !name.startsWith("drawerNav_")) continue;
            walked << name;
            EXPECT_TRUE(inSight(focused)) << name.toStdString();
            if (name == "drawerRecentItem_13") screenshot("keyboard_focus_last_recent");
        }
    }
    EXPECT_TRUE(walked.contains("drawerRecentItem_13")) << walked.join(",").toStdString();
    // Once in each direction, which proves that the way back climbed to the top of the column.
    EXPECT_EQ(walked.count("drawerNav_all"), 2) << walked.join(",").toStdString();
}

} // namespace
