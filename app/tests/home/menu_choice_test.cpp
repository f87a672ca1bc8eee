// Every menu of the window closes once an entry is chosen, by a click, by Space and by Return,
// also when what the entry does rebuilds or relabels the menu's own entries (a goal's "target"
// symbol moving, "Sync Now" turning into "Syncing...", a row or goal going away). A menu left
// open would take the next click meant for the list under it.
#include "home/home_view_model.h"
#include "support/fake_sync_backend.h"
#include "support/home_window_fixture.h"

#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

enum class Way { click, space, returnKey };

const char* name(Way way) {
    switch (way) {
    case Way::click:
        return "Click";
    case Way::space:
        return "Space";
    case Way::returnKey:
        return "Return";
    }
    return "";
}

class MenuChoiceTest;
using Step = std::function<void(MenuChoiceTest&)>;

struct MenuChoice {
    const char* menu;
    const char* entry;
    // Puts the window where the menu is, then opens the menu with the pointer.
    Step open;
    // What the choice did, checked once the menu has closed.
    Step done;
};

void PrintTo(const MenuChoice& choice, std::ostream* out) {
    *out << choice.entry;
}
void PrintTo(Way way, std::ostream* out) {
    *out << name(way);
}

// The main window with the helpers a menu needs.
class MenuWindowTest : public HomeWindowFixture {
public: // the table's steps reach the window and the store
    MenuWindowTest() : HomeWindowFixture(ActiveWindow::yes) {}

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, k, modifiers);
        settle();
    }
    // Opened and laid out: a menu's entries settle a polish after it reports itself opened.
    bool waitOpened(const QString& menu) {
        QObject* popup = harness->find(menu);
        const bool opened =
            popup && QTest::qWaitFor([&] {
                return popup->property("opened").toBool() && popup->property("height").toDouble() > 0;
            });
        settle();
        return opened;
    }
    // The popup is gone from the screen: closed and no longer drawn, or made away with what held it.
    static bool gone(const QPointer<QObject>& popup) {
        return !popup || (!popup->property("opened").toBool() && !popup->property("visible").toBool());
    }
    // The entry holding the keyboard focus inside the menu.
    QString focusedEntry() {
        for (QQuickItem* at = window->activeFocusItem(); at; at = at->parentItem())
            if (!at->objectName().isEmpty()) return at->objectName();
        return {};
    }
};

class MenuChoiceTest : public MenuWindowTest,
                       public ::testing::WithParamInterface<std::tuple<MenuChoice, Way>> {
public:
    void SetUp() override {
        f.syncBackend = backend;
        AppStore& store = f.store();
        work = store.repo().createGoal("Work", {}, std::nullopt, "");
        ana = store.repo().createPerson("Ana", "081234567890", "", {}, "", "");
        call = store.repo().createItem("Call Ana", "Call Ana", ItemKind::task, ItemStatus::todo,
                                       ItemPriority::normal, "", "2025-01-02", std::nullopt, {}, {"Ana"});
        store.setSyncMode("client");
        store.setHostURL("http://100.64.0.2:8787");
        store.reloadAll();
    }
    void TearDown() override {
        // A sync left running ends before the store goes.
        while (backend->openRuns() > 0)
            backend->finishRun(SyncResult{});
        HomeWindowFixture::TearDown();
    }

    void openDrawer() {
        click("drawerButton");
        ASSERT_TRUE(isOpen("drawerCover"));
    }

    std::shared_ptr<FakeSyncBackend> backend = std::make_shared<FakeSyncBackend>();
    Goal work;
    Person ana;
    Item call;
};

const MenuChoice choices[] = {
    // The goal's entry moves the "target" symbol: the goal entries are made anew.
    {"goalMenu", "goalMenuGoal_0", [](MenuChoiceTest& t) { t.click("goalMenuButton"); },
     [](MenuChoiceTest& t) {
         EXPECT_EQ(t.f.store().activeGoalId(), std::optional<std::string>(t.work.id));
         EXPECT_EQ(t.item("headerSubTitle")->property("text").toString(), "Work");
     }},
    {"goalMenu", "goalMenuToday",
     [](MenuChoiceTest& t) {
         t.f.store().selectGoal(QString::fromStdString(t.work.id));
         t.settle();
         t.click("goalMenuButton");
     },
     [](MenuChoiceTest& t) { EXPECT_FALSE(t.f.store().activeGoalId()); }},
    {"goalMenu", "goalMenuNewGoal", [](MenuChoiceTest& t) { t.click("goalMenuButton"); },
     [](MenuChoiceTest& t) { EXPECT_TRUE(t.isOpen("newGoalSheet")); }},
    // "Sync Now" reads "Syncing..." while the run it started lasts.
    {"profileMenu", "profileMenuSync", [](MenuChoiceTest& t) { t.click("profileButton"); },
     [](MenuChoiceTest& t) {
         EXPECT_EQ(t.backend->openRuns(), 1u);
         EXPECT_EQ(t.home->syncMenuTitle(), "Syncing...");
     }},
    {"profileMenu", "profileMenuDone", [](MenuChoiceTest& t) { t.click("profileButton"); },
     [](MenuChoiceTest& t) { EXPECT_EQ(t.f.store().activeFilter(), PillFilter::done); }},
    {"itemMenu", "menuEntry_toggleDone",
     [](MenuChoiceTest& t) { clickQuickItem(findQuickItem(t.item("itemsList"), "moreButton")); },
     [](MenuChoiceTest& t) { EXPECT_EQ(t.f.store().repo().getItem(t.call.id)->status, ItemStatus::done); }},
    {"personMenu", "personEntry_copyNumber",
     [](MenuChoiceTest& t) { clickQuickItem(t.item("pill_person"), Qt::RightButton); },
     [](MenuChoiceTest& t) { EXPECT_FALSE(t.f.clipboard->text().isEmpty()); }},
    {"drawerGoalMenu", "drawerGoalMenuOpen",
     [](MenuChoiceTest& t) {
         t.openDrawer();
         clickQuickItem(t.item("drawerGoal_0"), Qt::RightButton);
     },
     [](MenuChoiceTest& t) {
         EXPECT_EQ(t.f.store().activeGoalId(), std::optional<std::string>(t.work.id));
         EXPECT_FALSE(t.isOpen("drawerCover"));
     }},
    // The goal leaves the drawer's list while its menu closes.
    {"drawerGoalMenu", "drawerGoalMenuDelete",
     [](MenuChoiceTest& t) {
         t.openDrawer();
         clickQuickItem(t.item("drawerGoal_0"), Qt::RightButton);
     },
     [](MenuChoiceTest& t) {
         EXPECT_TRUE(t.f.store().goals().empty());
         EXPECT_TRUE(t.isOpen("drawerCover"));
     }},
    // The people screen's row menu; the row goes with the person.
    {"personMenu", "personMenu_delete",
     [](MenuChoiceTest& t) {
         t.openDrawer();
         t.click("drawerContacts");
         ASSERT_TRUE(t.isOpen("peopleSheet"));
         clickQuickItem(t.item("personRow_" + QString::fromStdString(t.ana.id)), Qt::RightButton);
     },
     [](MenuChoiceTest& t) { EXPECT_TRUE(t.f.store().people().empty()); }},
};

TEST_P(MenuChoiceTest, MenuClosesAfterTheChoice) {
    const auto& [choice, way] = GetParam();
    load();
    ASSERT_NO_FATAL_FAILURE(choice.open(*this));
    ASSERT_TRUE(waitOpened(choice.menu));
    const QPointer<QObject> menu = harness->find(choice.menu);
    if (way == Way::click) {
        click(choice.entry);
    } else {
        for (int i = 0; i < 10 && focusedEntry() != choice.entry; ++i)
            key(Qt::Key_Down);
        ASSERT_EQ(focusedEntry(), choice.entry);
        key(way == Way::space ? Qt::Key_Space : Qt::Key_Return);
    }
    EXPECT_TRUE(gone(menu));
    choice.done(*this);
}

// A row's menu hides the entries the row does not offer (a note has no Done, Waiting or Today):
// the arrow keys walk the entries shown, as Tab does, and never rest on a hidden one.
TEST_F(MenuWindowTest, TheArrowKeysWalkTheEntriesShown) {
    f.store().repo().createItem("Catatan", "Catatan", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    f.store().reloadAll();
    load();
    QQuickItem* list = item("itemsList");
    list->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Menu);
    ASSERT_TRUE(waitOpened("itemMenu"));
    const QStringList shown{"menuEntry_open", "menuEntry_toggleKind", "menuEntry_copy", "menuEntry_archive",
                            "menuEntry_delete"};
    QStringList walked;
    for (int i = 0; i < shown.size(); ++i) {
        key(Qt::Key_Down);
        walked << focusedEntry();
    }
    EXPECT_EQ(walked, shown);
    for (int i = shown.size() - 2; i >= 0; --i) {
        key(Qt::Key_Up);
        EXPECT_EQ(focusedEntry(), shown[i]);
    }
    EXPECT_TRUE(item("menuEntry_open")->property("highlighted").toBool());
    harness->saveScreenshot("home_item_menu_keyboard_walk");
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuChoiceTest,
                         ::testing::Combine(::testing::ValuesIn(choices),
                                            ::testing::Values(Way::click, Way::space, Way::returnKey)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).entry) + "_" +
                                    name(std::get<1>(info.param));
                         });

} // namespace
