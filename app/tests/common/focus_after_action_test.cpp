// Where the keyboard lands after an action, in the app's window by keys alone: after a sheet or
// cover closes, on what opened it; after a row goes, on the row in its place (or the control before
// the list when none is left); each time with its ring. Menus opened by the Menu key or Shift+F10
// open beside their row, and Up in a menu opened by keys starts from its last entry.
#include "home/composer_model.h"
#include "home/home_view_model.h"
#include "support/home_window_fixture.h"
#include "support/tab_walk.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

class FocusAfterActionTest : public HomeWindowFixture {
public:
    FocusAfterActionTest() : HomeWindowFixture(ActiveWindow::yes) {}

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, k, modifiers);
        settle();
    }
    // The control with the keyboard: the focused item or the nearest named item above it.
    QString focusName() {
        // The list hands its focus to its current row; the list is the stop.
        for (QQuickItem* at = window->activeFocusItem(); at; at = at->parentItem())
            if (at->objectName() == QLatin1String("itemsList")) return at->objectName();
        for (QQuickItem* at = window->activeFocusItem(); at; at = at->parentItem())
            if (!at->objectName().isEmpty() && at->objectName() != QLatin1String("focusRing")) return at->objectName();
        return QStringLiteral("<none>");
    }
    // The shown item called `name`.
    QQuickItem* shownItem(const QString& name, QQuickItem* under = nullptr) {
        if (!under) under = window->contentItem();
        if (!under->isVisible()) return nullptr;
        if (under->objectName() == name) return under;
        for (QQuickItem* child : under->childItems())
            if (QQuickItem* found = shownItem(name, child)) return found;
        return nullptr;
    }
    void dump(const char* what) {
        QStringList chain;
        for (QQuickItem* at = window->activeFocusItem(); at; at = at->parentItem())
            chain << QString::fromLatin1(at->metaObject()->className()) + ":" + at->objectName();
        qDebug() << what << chain.join(" < ");
    }
    // Gives the keyboard to the control called `name` as Tab would (an icon button's inner button).
    void reach(const QString& name) {
        QQuickItem* control = shownItem(name);
        ASSERT_TRUE(control) << name.toStdString();
        if (auto* inner = control->property("control").value<QQuickItem*>()) control = inner;
        control->forceActiveFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(focusShown(window, window->activeFocusItem())) << name.toStdString();
    }
    // Down through the open menu until `entry` has the keyboard, then Return.
    void choose(const QString& entry) {
        for (int i = 0; i < 12 && focusName() != entry; ++i) key(Qt::Key_Down);
        ASSERT_EQ(focusName(), entry);
        key(Qt::Key_Return);
    }
    // The home list with these tasks, the keyboard on it.
    void listItems(std::initializer_list<const char*> titles) {
        for (const char* title : titles)
            f.store().repo().createItem(title, title, ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                        "2025-01-02");
        f.store().reloadAll();
        load();
        reach("itemsList");
    }
    void person(const std::string& name) { made.push_back(f.store().repo().createPerson(name, "", "", {}, "", "")); }
    QString personRow(std::size_t index) { return "personRow_" + QString::fromStdString(made.at(index).id); }
    void showPeople() {
        f.store().reloadAll();
        load();
        home->setShowPeople(true);
        settle();
        ASSERT_TRUE(isOpen("peopleSheet"));
    }
    void showDrawer() {
        f.store().reloadAll();
        load();
        home->openDrawer();
        settle();
        ASSERT_TRUE(isOpen("drawerCover"));
    }
    // The editor over a task with that priority (a chip), pinned or not (another), and files the
    // body does not place (the strip).
    void openEditor(ItemPriority priority = ItemPriority::normal, bool pinned = false,
                    const QStringList& files = {}) {
        const Item opened = f.store().repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo, priority,
                                                        "Isi", std::nullopt, std::nullopt, {}, {}, std::nullopt, {},
                                                        pinned);
        for (const QString& file : files)
            ASSERT_TRUE(f.store().addAttachment(QString::fromStdString(opened.id), file, "pdf", "application/pdf"));
        f.store().reloadAll();
        load();
        home->openItemId(QString::fromStdString(opened.id));
        settle();
        ASSERT_TRUE(isOpen("canvasCover"));
        shownItem("canvasPlaceAndPersonPresentations")->setProperty("animated", false);
    }

    // People in the order the list shows them.
    std::vector<Person> made;
};

struct AfterCase {
    const char* name;
    // Prepares the window and gives the keyboard to a control.
    std::function<void(FocusAfterActionTest&)> reach;
    // What the user does by keys.
    std::function<void(FocusAfterActionTest&)> act;
    // The control that has the keyboard then, as a function of the test (ids are made per run).
    std::function<QString(FocusAfterActionTest&)> lands;
};

void PrintTo(const AfterCase& c, std::ostream* out) { *out << c.name; }

QString named(const char* name) { return QString::fromLatin1(name); }

const AfterCase afterCases[] = {
    // A goal deleted from its menu: the goal after it takes its place, the last one gone leaves
    // the keyboard on New Goal.
    {"goalDeleted",
     [](FocusAfterActionTest& t) {
         for (const char* title : {"Kantor", "Rumah", "Olahraga"}) t.f.store().repo().createGoal(title, {}, std::nullopt, "");
         t.showDrawer();
         t.reach("drawerGoal_1");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Menu);
         t.choose("drawerGoalMenuDelete");
     },
     [](FocusAfterActionTest&) { return named("drawerGoal_1"); }},
    {"lastGoalDeleted",
     [](FocusAfterActionTest& t) {
         t.f.store().repo().createGoal("Kantor", {}, std::nullopt, "");
         t.showDrawer();
         t.reach("drawerGoal_0");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_F10, Qt::ShiftModifier);
         t.choose("drawerGoalMenuDelete");
     },
     [](FocusAfterActionTest&) { return named("drawerNewGoal"); }},
    // A person deleted from the row's menu: the next row, or the one before the last.
    {"personDeleted",
     [](FocusAfterActionTest& t) {
         t.person("Ana");
         t.person("Budi");
         t.person("Citra");
         t.showPeople();
         t.reach(t.personRow(1));
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Menu);
         t.choose("personMenu_delete");
     },
     [](FocusAfterActionTest& t) { return t.personRow(2); }},
    {"lastRowPersonDeleted",
     [](FocusAfterActionTest& t) {
         t.person("Ana");
         t.person("Budi");
         t.showPeople();
         t.reach(t.personRow(1));
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Menu);
         t.choose("personMenu_delete");
     },
     [](FocusAfterActionTest& t) { return t.personRow(0); }},
    {"onlyPersonDeleted",
     [](FocusAfterActionTest& t) {
         t.person("Ana");
         t.showPeople();
         t.reach(t.personRow(0));
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Menu);
         t.choose("personMenu_delete");
     },
     [](FocusAfterActionTest&) { return named("searchField"); }},
    // A task deleted from the list's menu: the list keeps the keyboard, on the row in its place.
    {"itemDeleted",
     [](FocusAfterActionTest& t) {
         t.listItems({"Rapat", "Beli susu", "Bayar listrik"});
         t.key(Qt::Key_Down);
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Menu);
         t.choose("menuEntry_delete");
         QQuickItem* list = t.item("itemsList");
         EXPECT_EQ(list->property("currentIndex").toInt(), 1);
         EXPECT_EQ(list->property("count").toInt(), 2);
     },
     [](FocusAfterActionTest&) { return named("itemsList"); }},
    // The last item gone hides the list: the composer under it takes the keyboard.
    {"lastItemDeleted",
     [](FocusAfterActionTest& t) {
         t.listItems({"Rapat"});
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Menu);
         t.choose("menuEntry_delete");
     },
     [](FocusAfterActionTest&) { return named("composerField"); }},
    // An item deleted in its editor: the row in its place, the composer when none is left.
    {"itemDeletedInEditor",
     [](FocusAfterActionTest& t) {
         t.listItems({"Rapat", "Beli susu", "Bayar listrik"});
         t.key(Qt::Key_Down);
         t.key(Qt::Key_Return);
         ASSERT_TRUE(t.isOpen("canvasCover"));
         t.reach("canvasDelete");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         ASSERT_FALSE(t.isOpen("canvasCover"));
         EXPECT_EQ(t.item("itemsList")->property("count").toInt(), 2);
     },
     [](FocusAfterActionTest&) { return named("itemsList"); }},
    {"lastItemDeletedInEditor",
     [](FocusAfterActionTest& t) {
         t.listItems({"Rapat"});
         t.key(Qt::Key_Return);
         ASSERT_TRUE(t.isOpen("canvasCover"));
         t.reach("canvasDelete");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         ASSERT_FALSE(t.isOpen("canvasCover"));
     },
     [](FocusAfterActionTest&) { return named("composerField"); }},
    // A finding dropped from the composer's line: the chip after it, the last one back in the line.
    {"composerChipDropped",
     [](FocusAfterActionTest& t) {
         t.f.store().repo().createGoal("Kantor", {}, std::nullopt, "");
         t.f.store().reloadAll();
         t.load();
         t.home->composer()->setComposerText("rapat besok #kantor !!");
         t.settle();
         ASSERT_GE(t.home->composer()->chips().size(), 3u);
         t.reach("chip_0");
     },
     [](FocusAfterActionTest& t) { t.key(Qt::Key_Space); },
     [](FocusAfterActionTest&) { return named("chip_0"); }},
    {"lastComposerChipDropped",
     [](FocusAfterActionTest& t) {
         t.load();
         t.home->composer()->setComposerText("rapat besok");
         t.settle();
         ASSERT_FALSE(t.home->composer()->chips().empty());
         t.reach("chip_0");
     },
     [](FocusAfterActionTest& t) {
         for (int i = 0; i < 5 && !t.home->composer()->chips().empty(); ++i) {
             ASSERT_EQ(t.focusName(), "chip_0");
             t.key(Qt::Key_Return);
         }
         ASSERT_TRUE(t.home->composer()->chips().empty());
     },
     [](FocusAfterActionTest&) { return named("composerField"); }},
    // A chip of the editor's header cleared: the chip in its place, the date once none is left.
    {"headerChipCleared",
     [](FocusAfterActionTest& t) {
         t.openEditor(ItemPriority::urgent, true);
         t.reach("canvasChip_0");
     },
     [](FocusAfterActionTest& t) { t.key(Qt::Key_Space); },
     [](FocusAfterActionTest&) { return named("canvasChip_0"); }},
    {"lastHeaderChipCleared",
     [](FocusAfterActionTest& t) {
         t.openEditor(ItemPriority::urgent);
         t.reach("canvasChip_0");
     },
     [](FocusAfterActionTest& t) { t.key(Qt::Key_Space); },
     [](FocusAfterActionTest&) { return named("canvasDate"); }},
    // A file deleted from the strip's menu: the file in its place, the body once none is left.
    {"stripFileDeleted",
     [](FocusAfterActionTest& t) {
         t.openEditor(ItemPriority::normal, false, {"a.pdf", "b.pdf"});
         t.reach("stripChip_a.pdf");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Menu);
         t.choose("stripChipDelete");
     },
     [](FocusAfterActionTest&) { return named("stripChip_b.pdf"); }},
    {"lastStripFileDeleted",
     [](FocusAfterActionTest& t) {
         t.openEditor(ItemPriority::normal, false, {"a.pdf"});
         t.reach("stripChip_a.pdf");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_F10, Qt::ShiftModifier);
         t.choose("stripChipDelete");
     },
     [](FocusAfterActionTest&) { return named("canvasBody"); }},
    // Sheets and covers closed with Escape: the control that opened them.
    {"newContactClosed",
     [](FocusAfterActionTest& t) {
         t.showPeople();
         t.reach("newPersonButton");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         ASSERT_TRUE(t.isOpen("newPersonSheet"));
         t.key(Qt::Key_Escape);
         ASSERT_FALSE(t.isOpen("newPersonSheet"));
     },
     [](FocusAfterActionTest&) { return named("newPersonButton"); }},
    {"personEditorClosed",
     [](FocusAfterActionTest& t) {
         t.person("Ana");
         t.person("Budi");
         t.showPeople();
         t.reach(t.personRow(1));
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         ASSERT_TRUE(t.isOpen("editPersonSheet"));
         t.key(Qt::Key_Escape);
         ASSERT_FALSE(t.isOpen("editPersonSheet"));
     },
     [](FocusAfterActionTest& t) { return t.personRow(1); }},
    {"drawerClosed",
     [](FocusAfterActionTest& t) {
         t.load();
         t.reach("drawerButton");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         ASSERT_TRUE(t.isOpen("drawerCover"));
         t.key(Qt::Key_Escape);
         ASSERT_FALSE(t.isOpen("drawerCover"));
     },
     [](FocusAfterActionTest&) { return named("drawerButton"); }},
    // The drawer's search left by Escape or by its Cancel: back on the button that opened it.
    {"drawerSearchLeft",
     [](FocusAfterActionTest& t) {
         t.showDrawer();
         t.reach("drawerSearchToggle");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         // The field takes the keys (offscreen, a moment later than a real window gives them).
         QQuickItem* field = t.shownItem("drawerSearchField");
         ASSERT_TRUE(field);
         field->forceActiveFocus();
         t.settle();
         ASSERT_EQ(t.focusName(), "drawerSearchField");
         t.key(Qt::Key_Escape);
         ASSERT_TRUE(t.isOpen("drawerCover"));
     },
     [](FocusAfterActionTest&) { return named("drawerSearchToggle"); }},
    {"drawerSearchCancelled",
     [](FocusAfterActionTest& t) {
         t.showDrawer();
         t.reach("drawerSearchToggle");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         t.reach("drawerSearchCancel");
         t.key(Qt::Key_Space);
         ASSERT_FALSE(t.shownItem("drawerSearchRow"));
     },
     [](FocusAfterActionTest&) { return named("drawerSearchToggle"); }},
    {"dateSheetClosed",
     [](FocusAfterActionTest& t) {
         t.openEditor();
         t.reach("canvasDate");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         ASSERT_TRUE(t.isOpen("datePopoverSheet"));
         t.key(Qt::Key_Escape);
         ASSERT_FALSE(t.isOpen("datePopoverSheet"));
     },
     [](FocusAfterActionTest&) { return named("canvasDate"); }},
    {"personPickerClosed",
     [](FocusAfterActionTest& t) {
         t.openEditor();
         t.reach("canvasPersonButton");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         ASSERT_TRUE(t.isOpen("personPickerSheet"));
         t.key(Qt::Key_Escape);
         ASSERT_FALSE(t.isOpen("personPickerSheet"));
     },
     [](FocusAfterActionTest&) { return named("canvasPersonButton"); }},
    // The editor, opened from the list by Return: the list and the same row.
    {"editorClosed",
     [](FocusAfterActionTest& t) {
         t.listItems({"Rapat", "Beli susu"});
         t.key(Qt::Key_Down);
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         ASSERT_TRUE(t.isOpen("canvasCover"));
         t.key(Qt::Key_Escape);
         ASSERT_FALSE(t.isOpen("canvasCover"));
         EXPECT_EQ(t.item("itemsList")->property("currentIndex").toInt(), 1);
     },
     [](FocusAfterActionTest&) { return named("itemsList"); }},
    // A goal's editor, from its menu in the drawer: back on the goal.
    {"goalEditorClosed",
     [](FocusAfterActionTest& t) {
         t.f.store().repo().createGoal("Kantor", {}, std::nullopt, "");
         t.showDrawer();
         t.reach("drawerGoal_0");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Menu);
         t.choose("drawerGoalMenuEdit");
         ASSERT_TRUE(t.isOpen("drawerGoalSheet"));
         t.key(Qt::Key_Escape);
         ASSERT_FALSE(t.isOpen("drawerGoalSheet"));
     },
     [](FocusAfterActionTest&) { return named("drawerGoal_0"); }},
    // New Goal, from the goal menu under the title: back on the title.
    {"newGoalClosed",
     [](FocusAfterActionTest& t) {
         t.load();
         t.reach("goalMenuButton");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         t.choose("goalMenuNewGoal");
         ASSERT_TRUE(t.isOpen("newGoalSheet"));
         t.key(Qt::Key_Escape);
         ASSERT_FALSE(t.isOpen("newGoalSheet"));
     },
     [](FocusAfterActionTest&) { return named("goalMenuButton"); }},
    // Settings, opened from the profile menu: back on the profile button.
    {"settingsClosed",
     [](FocusAfterActionTest& t) {
         t.load();
         t.reach("profileButton");
     },
     [](FocusAfterActionTest& t) {
         t.key(Qt::Key_Return);
         t.choose("profileMenuSettings");
         ASSERT_TRUE(t.isOpen("settingsSheet"));
         t.key(Qt::Key_Escape);
     },
     [](FocusAfterActionTest&) { return named("profileButton"); }},
};

// A menu opened from the keyboard: beside its row, and Up at once takes its last entry.
TEST_F(FocusAfterActionTest, MenusOpenedByKeysOpenBesideTheRowAndTakeUp) {
    for (const char* title : {"Kantor", "Rumah", "Olahraga"}) f.store().repo().createGoal(title, {}, std::nullopt, "");
    showDrawer();
    for (const Qt::Key menuKey : {Qt::Key_Menu, Qt::Key_F10}) {
        SCOPED_TRACE(menuKey == Qt::Key_Menu ? "Menu" : "Shift+F10");
        reach("drawerGoal_2");
        key(menuKey, menuKey == Qt::Key_F10 ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_TRUE(isOpen("drawerGoalMenu"));
        QQuickItem* row = shownItem("drawerGoal_2");
        auto* menu = harness->find("drawerGoalMenu")->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(row && menu);
        settle();
        const QRectF rowAt = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        const QRectF menuAt = menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
        // Beside the row, under or over it, its left edge at the row's; not at the pointer.
        EXPECT_FALSE(menuAt.intersects(rowAt.adjusted(1, 1, -1, -1))) << menuAt.top() << " row " << rowAt.top();
        EXPECT_LT(std::abs(menuAt.top() - rowAt.bottom()) + std::abs(menuAt.bottom() - rowAt.top()),
                  menuAt.height() + rowAt.height() + 24);
        EXPECT_LT(std::abs(menuAt.left() - rowAt.left()), 24) << menuAt.left();
        harness->saveScreenshot(QStringLiteral("focus_after_goal_menu_by_keys"));
        key(Qt::Key_Up);
        EXPECT_EQ(focusName(), "drawerGoalMenuDelete");
        key(Qt::Key_Escape);
        EXPECT_EQ(focusName(), "drawerGoal_2");
    }
    // The profile menu, opened by Return on its button.
    key(Qt::Key_Escape);
    ASSERT_FALSE(isOpen("drawerCover"));
    reach("profileButton");
    key(Qt::Key_Return);
    ASSERT_TRUE(isOpen("profileMenu"));
    key(Qt::Key_Up);
    EXPECT_EQ(focusName(), "profileMenuSettings");
    key(Qt::Key_Up);
    EXPECT_EQ(focusName(), "profileMenuSync");
    key(Qt::Key_Escape);
    EXPECT_EQ(focusName(), "profileButton");
    EXPECT_TRUE(focusShown(window, window->activeFocusItem()));
}

class FocusAfterAction : public FocusAfterActionTest, public ::testing::WithParamInterface<AfterCase> {};

TEST_P(FocusAfterAction, LandsOnTheNearestControlWithItsRing) {
    const AfterCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.reach(*this));
    ASSERT_NO_FATAL_FAILURE(c.act(*this));
    settle();
    EXPECT_EQ(focusName(), c.lands(*this));
    EXPECT_TRUE(focusShown(window, window->activeFocusItem())) << shownFocusRings(window).size() << " rings";
    harness->saveScreenshot(QStringLiteral("focus_after_%1").arg(QLatin1String(c.name)));
}

INSTANTIATE_TEST_SUITE_P(Actions, FocusAfterAction, ::testing::ValuesIn(afterCases),
                         [](const ::testing::TestParamInfo<AfterCase>& info) { return std::string(info.param.name); });

} // namespace
