// The home screen offscreen with a prepared store: clicks and keys on items found by name, and
// pictures of its main states. Any QML warning fails (the harness checks when it goes away).
#include "home/home_view_model.h"
#include "store/toast_controller.h"
#include "support/home_window_fixture.h"
#include "support/no_room.h"

#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Both dates match the fixture's clock, not the machine's, so the pictures and counts come out the
// same on any day.
constexpr const char* today = "2025-01-02";
constexpr const char* yesterday = "2025-01-01";

class HomeViewTest : public HomeWindowFixture {
protected:
    // True when the item is shown: visible itself and on every level up.
    bool shown(const QString& name) {
        QQuickItem* found = item(name);
        // isVisible() already takes the parents into account, while opacity() is the item's own
        // value. An item that does not exist counts as not shown, so a mistyped name would satisfy
        // an EXPECT_FALSE.
        return found && found->isVisible() && found->opacity() > 0;
    }

    QString text(const QString& name) {
        QQuickItem* found = item(name);
        // A name that is not found gives a text with that name in it, so a failed comparison says
        // which item was lacking.
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    // Returns a plain QObject because a popup in Qt Quick Controls is not itself a QQuickItem.
    QObject* popup(const QString& name) { return harness->find(name); }

    void screenshot(const QString& name) {
        // Lets the window come to rest first, so the picture does not catch a half-finished
        // change.
        settle();
        harness->saveScreenshot(QStringLiteral("home_") + name);
    }

    // Goes past the store, so a reloadAll() is needed before the item shows on the screen.
    Item task(const std::string& title, std::optional<std::string> date = today) {
        return f.store().repo().createItem(title, title, ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                           date);
    }
};

TEST_F(HomeViewTest, WelcomeWithStarterRows) {
    load();
    EXPECT_TRUE(shown("welcomeBlock"));
    EXPECT_FALSE(shown("messageBlock"));
    EXPECT_EQ(text("welcomeText"), "What's next, Ilvo?");
    EXPECT_FALSE(shown("activeSearchStrip"));
    EXPECT_FALSE(shown("carryoverStrip"));
    EXPECT_FALSE(shown("goalSubFilterBar"));
    screenshot("welcome");

    click("starterNote");
    EXPECT_EQ(home->kindToggle(), ItemKind::note);
    EXPECT_TRUE(home->userToggledKind());
    EXPECT_TRUE(home->composerFocused());
    // The nib ignores taps: the layer below takes the keyboard away.
    click("welcomeNib");
    EXPECT_FALSE(home->composerFocused());

    click("starterGoal");
    EXPECT_TRUE(isOpen("newGoalSheet"));
    // With no goals yet, the first swatch is the one offered.
    EXPECT_TRUE(item("swatch_0")->property("selected").toBool());
    screenshot("new_goal_sheet");
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    // Both ends are checked: the popup has gone, and the view model's flag has followed. If the
    // flag stayed true, the sheet could not be asked for again by setting it.
    EXPECT_FALSE(isOpen("newGoalSheet"));
    EXPECT_FALSE(home->showNewGoalSheet());
}

TEST_F(HomeViewTest, MessagesForGoalAndFilter) {
    const Goal work = f.store().repo().createGoal("Work", {}, std::nullopt, "");
    f.store().reloadAll();
    // The goal is opened before load(), so the window is first drawn in this state and not changed
    // into it.
    f.store().selectGoal(QString::fromStdString(work.id));
    load();
    EXPECT_TRUE(shown("messageBlock"));
    EXPECT_EQ(text("emptyMessage"), "No items in Work");
    EXPECT_TRUE(shown("goalSubFilterBar"));
    EXPECT_EQ(text("headerSubTitle"), "Work");
    screenshot("goal_subfilters");

    // A pill tap reloads even when it is already selected.
    f.store().repo().createItem("late", "late", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "", today,
                                std::nullopt, {work.id});
    click("subFilterPill_all");
    EXPECT_EQ(f.store().items().size(), 1u);
    EXPECT_TRUE(shown("itemsScrollList"));
    // The item is still to do, so this pill empties the list, and the message is again the goal's,
    // not the one of the done filter.
    click("subFilterPill_done");
    EXPECT_EQ(f.store().goalSubFilter(), GoalSubFilter::done);
    EXPECT_EQ(text("emptyMessage"), "No items in Work");

    // The archive filter replaces the goal's view: the pills go, and the message is the filter's
    // own.
    f.store().selectFilter(PillFilter::archived);
    settle();
    EXPECT_FALSE(shown("goalSubFilterBar"));
    EXPECT_EQ(text("emptyMessage"), "Archive is empty");
    screenshot("message");
}

TEST_F(HomeViewTest, GoalMenuWithAndWithoutGoals) {
    load();
    click("goalMenuButton");
    ASSERT_TRUE(isOpen("goalMenu"));
    EXPECT_TRUE(shown("goalMenuToday"));
    EXPECT_FALSE(shown("goalMenuGoalsDivider"));
    // Without goals the row is not made at all, which is stricter than being hidden.
    EXPECT_FALSE(item("goalMenuGoal_0"));
    EXPECT_TRUE(shown("goalMenuNewGoal"));
    // Closes the menu again, so that the next click on the button opens it with the new goals.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();

    f.store().repo().createGoal("Work", {}, std::nullopt, "");
    f.store().repo().createGoal("Home", {}, std::nullopt, "");
    f.store().reloadAll();
    settle();
    click("goalMenuButton");
    EXPECT_TRUE(shown("goalMenuGoalsDivider"));
    EXPECT_EQ(item("goalMenuGoal_1")->property("title").toString(), "Home");
    screenshot("goal_menu");
    click("goalMenuGoal_1");
    EXPECT_EQ(text("headerSubTitle"), "Home");
    // The menu closed with the choice, so it is opened again to see that the mark moved to the
    // chosen goal and left the other one plain.
    click("goalMenuButton");
    EXPECT_EQ(item("goalMenuGoal_1")->property("symbol").toString(), "target");
    EXPECT_EQ(item("goalMenuGoal_0")->property("symbol").toString(), "circle.fill");
    click("goalMenuToday");
    EXPECT_FALSE(f.store().activeGoalId());
    EXPECT_EQ(text("headerSubTitle"), "Today");
}

TEST_F(HomeViewTest, ProfileMenu) {
    load();
    click("profileButton");
    ASSERT_TRUE(isOpen("profileMenu"));
    EXPECT_EQ(text("profileMenuHeader"), "Ilvo · 0 done");
    // The header is a label inside the menu, so it must not react to a click.
    EXPECT_FALSE(item("profileMenuHeader")->isEnabled());
    EXPECT_EQ(item("profileMenuSync")->property("title").toString(), "Sync Now");
    // Changed while the menu is open: the title has to follow through its binding, without the
    // menu being opened again.
    f.store().setIsSyncing(true);
    EXPECT_EQ(item("profileMenuSync")->property("title").toString(), "Syncing...");
    EXPECT_TRUE(item("profileMenuSync")->isEnabled());
    screenshot("profile_menu");
    click("profileMenuSettings");
    EXPECT_TRUE(isOpen("settingsSheet"));
    screenshot("settings_sheet");
    click("settingsCancel");
    EXPECT_FALSE(home->showSettings());
}

TEST_F(HomeViewTest, SyncNowAsksTheStoreAsAManualRun) {
    load();
    click("profileButton");
    click("profileMenuSync");
    EXPECT_FALSE(isOpen("profileMenu"));
    // Local mode: only a manual request is answered with the hint.
    EXPECT_EQ(text("toastMessage"), QString::fromUtf8("Local mode — enable Client in Settings"));
}

TEST_F(HomeViewTest, SearchStripClearsAndReloads) {
    task("banana");
    f.store().setSearchQuery(" ana ");
    f.store().reloadAll();
    load();
    EXPECT_TRUE(shown("activeSearchStrip"));
    EXPECT_EQ(text("searchStripText"), "\" ana \" · 0 found");
    EXPECT_EQ(text("emptyMessage"), "No results for \" ana \"");
    screenshot("search_strip");
    // The click has to clear the query and load the list again: with the text gone but no reload,
    // the list would still be empty and stay hidden.
    click("searchStripClear");
    EXPECT_EQ(f.store().searchQuery(), "");
    EXPECT_FALSE(shown("activeSearchStrip"));
    EXPECT_TRUE(shown("itemsScrollList"));
}

TEST_F(HomeViewTest, CarryoverMoveToastsAndHides) {
    task("left from yesterday", yesterday);
    f.store().reloadAll();
    load();
    EXPECT_TRUE(shown("carryoverStrip"));
    EXPECT_EQ(text("carryoverText"), "1 from yesterday");
    screenshot("carryover_strip");
    click("carryoverMove");
    EXPECT_FALSE(shown("carryoverStrip"));
    EXPECT_TRUE(shown("toastBanner"));
    EXPECT_EQ(text("toastMessage"), "Moved 1 to Today");
    // Moving tasks offers no undo, so the banner comes without the button.
    EXPECT_FALSE(shown("toastUndo"));
    screenshot("toast");
}

TEST_F(HomeViewTest, CarryoverHideControl) {
    task("left from yesterday", yesterday);
    f.store().reloadAll();
    load();
    click("carryoverHide");
    // The choice is kept in the store, not in the view, which is where the strip's visibility is
    // read from.
    EXPECT_TRUE(f.store().hideCarryoverBanner());
    EXPECT_FALSE(shown("carryoverStrip"));
}

TEST_F(HomeViewTest, UndoRemovesTheBannerAtOnce) {
    const Item item = task("oops");
    f.store().repo().deleteItem(item.id);
    f.store().reloadAll();
    load();
    f.store().showToast("Deleted: oops", QString::fromStdString(item.id), true, std::nullopt);
    settle();
    EXPECT_TRUE(shown("toastUndo"));
    screenshot("toast_undo");
    // With transitions on, as in the app: the undo still takes the banner away at once.
    harness->find("homeView")->setProperty("animated", true);
    click("toastUndo");
    // shown() counts anything with an opacity above 0, so a banner still fading out would fail
    // here.
    EXPECT_FALSE(shown("toastBanner"));
    EXPECT_EQ(f.store().items().size(), 1u);
}

// A toast raised while a cover or sheet is presented is drawn over it, and its Undo takes the
// click without closing what is presented.
TEST_F(HomeViewTest, AToastShowsInFrontOfEveryCoverAndSheet) {
    const Item item = task("Rapat");
    f.store().reloadAll();
    load();
    // The cases open and close through the view model, so each one differs only in what lies
    // beneath the banner.
    struct Case {
        const char* popup;
        std::function<void()> present;
        std::function<void()> dismiss;
    };
    const std::vector<Case> cases{
        {"canvasCover", [&] { home->openItemId(QString::fromStdString(item.id)); },
         [&] { home->closeCanvas(); }},
        {"drawerCover", [&] { home->openDrawer(); }, [&] { home->setDrawerPresented(false); }},
        {"settingsSheet", [&] { home->setShowSettings(true); }, [&] { home->setShowSettings(false); }},
    };
    for (const Case& c : cases) {
        c.present();
        settle();
        ASSERT_TRUE(isOpen(c.popup)) << c.popup;
        f.store().showToast("Done: Rapat", QString::fromStdString(item.id), false, ItemStatus::todo);
        settle();
        // Written with this-> because the local item above hides the fixture's lookup of the same
        // name.
        QQuickItem* banner = this->item("toastBanner");
        ASSERT_TRUE(banner && banner->isVisible()) << c.popup;
        // An item can be visible and still lie under a popup, so the drawn color is checked. The
        // point is 8 pixels in from the left edge at half height, on the banner's background.
        EXPECT_EQ(drawnColorAt(banner, QPointF(8, banner->height() / 2)), QColor("#1B1C22")) << c.popup;
        screenshot(QStringLiteral("toast_over_") + c.popup);
        click("toastUndo");
        EXPECT_FALSE(shown("toastBanner")) << c.popup;
        // A click that fell through the banner or counted as one outside the popup would have
        // closed it.
        EXPECT_TRUE(isOpen(c.popup)) << c.popup;
        // Closes this one before the next case, so that only one popup at a time lies under the
        // banner.
        c.dismiss();
        settle();
        EXPECT_FALSE(isOpen(c.popup)) << c.popup;
    }
}

// A toast raised during start-up, before the home screen is made, is drawn like any later one.
TEST_F(HomeViewTest, ToastRaisedBeforeTheWindowShows) {
    const Item item = task("oops");
    f.store().repo().deleteItem(item.id);
    f.store().reloadAll();
    // Raised before load(), so the banner cannot rely on a change signal: it has to read the toast
    // already in the store.
    f.store().showToast("Deleted: oops", QString::fromStdString(item.id), true, std::nullopt);
    load();
    screenshot("toast_at_start");
    ASSERT_TRUE(shown("toastBanner"));
    QQuickItem* message = this->item("toastMessage");
    EXPECT_EQ(message->property("text").toString(), "Deleted: oops");
    // An item can be visible with no width. This shows that the message was really laid out, and
    // the same is checked for the button below.
    EXPECT_GT(message->width(), 0);
    ASSERT_TRUE(shown("toastUndo"));
    EXPECT_GT(this->item("toastUndo")->width(), 0);
    click("toastUndo");
    EXPECT_FALSE(shown("toastBanner"));
    EXPECT_EQ(f.store().items().size(), 1u);
}

TEST_F(HomeViewTest, DrawerHandsOverAfterItCloses) {
    task("picked");
    f.store().reloadAll();
    load();
    click("searchButton");
    ASSERT_TRUE(isOpen("drawerCover"));
    EXPECT_TRUE(shown("drawerSearchRow"));
    // Escape reaches the drawer before the cover: Cancel in search mode, then close.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    ASSERT_TRUE(isOpen("drawerCover"));
    EXPECT_FALSE(shown("drawerSearchRow"));
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(isOpen("drawerCover"));
    EXPECT_FALSE(home->drawerPresented());

    // Opened and closed without a choice: nothing may be left over that opens the editor.
    click("searchButton");
    click("drawerClose");
    EXPECT_FALSE(isOpen("drawerCover"));
    EXPECT_FALSE(isOpen("canvasCover"));

    // The search button was used last, so this also shows that the drawer does not reopen in
    // search mode.
    click("drawerButton");
    EXPECT_FALSE(shown("drawerSearchRow"));
    EXPECT_TRUE(shown("drawerNavigation"));
    screenshot("drawer");
    // The only item in the store is the first recent one. Its editor may open once the drawer is
    // gone, which the next two checks confirm in that order.
    click("drawerRecentItem_0");
    EXPECT_FALSE(isOpen("drawerCover"));
    ASSERT_TRUE(isOpen("canvasCover"));
    EXPECT_EQ(item("canvasHeader")->property("title").toString(), "picked");
    click("canvasClose");
    EXPECT_FALSE(home->selectedItem());

    click("drawerButton");
    click("drawerContacts");
    EXPECT_TRUE(isOpen("peopleSheet"));
    click("peopleClose");
    EXPECT_FALSE(home->showPeople());
}

TEST_F(HomeViewTest, IncomingFileOpensTheEditorAfterTheDelay) {
    const Item target = task("target");
    f.store().reloadAll();
    load();
    f.store().setIncomingSharedFile(
        IncomingSharedFile{.id = "f1", .fileName = "report.pdf", .data = "x", .mimeType = "application/pdf"});
    settle();
    ASSERT_TRUE(isOpen("incomingFileSheet"));
    // The rows are named after the item's id, so the click does not depend on the order of the
    // list.
    click(QStringLiteral("attachRow_") + QString::fromStdString(target.id));
    EXPECT_FALSE(isOpen("incomingFileSheet"));
    EXPECT_FALSE(f.store().incomingSharedFile());
    // The sheet is closed, but the editor waits for the 250 ms on the fixture's scheduler. No real
    // time passes until the test advances it.
    EXPECT_FALSE(isOpen("canvasCover"));
    f.scheduler->advance(250);
    settle();
    EXPECT_TRUE(isOpen("canvasCover"));
}

TEST_F(HomeViewTest, ContactsImportHeightAndClearing) {
    load();
    // Three is the last count shown at half height and four the first at the large one.
    for (const int count : {3, 4}) {
        SCOPED_TRACE(count);
        IncomingContactsImport contacts{.id = QString::number(count), .sourceTitle = "kontak.vcf", .candidates = {}};
        for (int i = 0; i < count; ++i) {
            AppleContactCandidate c;
            c.id = QString::number(i);
            c.name = QStringLiteral("Orang %1").arg(i);
            contacts.candidates << c;
        }
        f.store().setIncomingContactsImport(contacts);
        settle();
        ASSERT_TRUE(isOpen("contactsImportSheet"));
        const double height = popup("contactsImportSheet")->property("height").toDouble();
        // For four candidates the sheet leaves 44 pixels of the window free; for three it takes
        // half, with the integer division dropping a possible half pixel.
        EXPECT_EQ(height, count > 3 ? window->height() - 44 : window->height() / 2);
        if (count == 4) screenshot("contacts_import");
        click("contactsImportClose");
        EXPECT_FALSE(f.store().incomingContactsImport());
    }
}

TEST_F(HomeViewTest, PersonEditorPrefilled) {
    load();
    // The phone is stored as digits only, and the field shows it grouped: 6281234567890 becomes
    // +62 812-3456-7890.
    home->setEditingPerson(Person{.id = "p", .name = "Ana", .aliases = {"Ani"}, .phone = "6281234567890"});
    settle();
    ASSERT_TRUE(isOpen("personEditorSheet"));
    EXPECT_EQ(text("personPhone"), "+62 812-3456-7890");
    EXPECT_EQ(text("personAliases"), "Ani");
    click("personEditorClose");
    EXPECT_FALSE(home->editingPerson());
}

// A line storage refuses with no draft folder on disk to take it: the home screen says it is only
// in this window, or only in memory until the logout, and a quit over it is held with the reason in
// front; room for the draft, seen at the next reload, takes both away.
struct LineNotKept {
    // Chooses which places refuse the line, and with that which of the two notices has to appear.
    NoRoom::Kind kind;
    const char* name; // of the pictures
    // A part of the sentence expected both in the composer's notice and in the banner of the held
    // quit.
    const char* says;
};

// Adds only the parameter interface, since HomeViewTest already brings the test base class;
// TestWithParam would bring in a second one.
class HomeViewLineTest : public HomeViewTest, public ::testing::WithParamInterface<LineNotKept> {};

TEST_P(HomeViewLineTest, ALineNotKeptOnDiskSaysSoAndHoldsTheQuit) {
    const LineNotKept& c = GetParam();
    load();
    ComposerModel* composer = home->composer();
    NoRoom none(c.kind, f.store());
    // If the refusal could not be set up, the line would simply be saved and the checks below
    // would say nothing.
    ASSERT_TRUE(none.active());
    composer->setComposerText("beli susu besok");
    // A failed submit must leave the text in the composer, as that may be the only place it still
    // exists.
    EXPECT_FALSE(composer->submit());
    // The toast has gone: what stays is the line's own notice.
    f.scheduler->advance(ToastController::plainMs);
    settle();
    EXPECT_TRUE(shown("composerKeptNowhere"));
    EXPECT_TRUE(text("composerKeptNowhere").contains(c.says)) << text("composerKeptNowhere").toStdString();
    EXPECT_FALSE(shown("heldQuitBanner"));
    screenshot(QStringLiteral("line_%1").arg(c.name));

    // False means the quit is held. The banner appears only with this request, not with the failed
    // submit before it.
    EXPECT_FALSE(f.store().quitGuard().requestQuit());
    settle();
    EXPECT_TRUE(shown("heldQuitBanner"));
    EXPECT_TRUE(text("heldQuitText").contains(c.says)) << text("heldQuitText").toStdString();
    screenshot(QStringLiteral("held_quit_%1").arg(c.name));
    // "Quit anyway" quits as Ctrl+Q does; asked again, the quit goes.
    QSignalSpy quit(&harness->engine(), &QQmlEngine::quit);
    click("heldQuitAnyway");
    EXPECT_EQ(quit.count(), 1);

    // Gives the draft a place again. The composer notices at the reload on the next line, which is
    // what clears both the notice and the held quit.
    none.roomForDrafts();
    f.store().reloadAll();
    settle();
    EXPECT_FALSE(shown("composerKeptNowhere"));
    EXPECT_FALSE(shown("heldQuitBanner"));
    // The notice goes because the draft is now kept, not because the line was thrown away.
    EXPECT_EQ(composer->composerText(), "beli susu besok");
}

// Runs the same steps for both kinds and uses each row's name as the test's suffix, so it must
// stay unique and contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    NowhereOrInMemory, HomeViewLineTest,
    ::testing::Values(LineNotKept{NoRoom::Kind::heldAndNoDraftFolder, "kept_nowhere", "only in this window"},
                      LineNotKept{NoRoom::Kind::heldAndOnlyTheRuntimeFolder, "kept_until_logout",
                                  "in memory only, until you log out"}),
    [](const ::testing::TestParamInfo<LineNotKept>& info) { return std::string(info.param.name); });

} // namespace
