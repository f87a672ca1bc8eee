// The home screen's rules and hand-overs, on a store over a temporary database with a fixed clock.
#include "home/home_view_model.h"
#include "home/items_scroll_list_model.h"
#include "support/store_fixture.h"
#include "theme/theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Today in the fixture's zone (Asia/Jakarta at 2025-01-01T17:30Z).
constexpr const char* today = "2025-01-02";
// The fixture's instant, 17:30Z on 2025-01-01, is already 00:30 on the 2nd at UTC+7. An open task
// with this date is therefore one day behind and counts as carryover.
constexpr const char* yesterday = "2025-01-01";

class HomeViewModelTest : public ::testing::Test {
protected:
    // Runs after both members are built, so the store exists when the view model is bound to it.
    // Tests that make a further HomeViewModel have to call setStore themselves.
    HomeViewModelTest() { home.setStore(&store()); }

    AppStore& store() { return f.store(); }
    QuilletRepository& repo() { return store().repo(); }

    // Writes through the repository, so the store's loaded list does not have the item until the
    // next reloadAll(). Passing std::nullopt as the date makes an undated task.
    Item task(const std::string& title, std::optional<std::string> date = today,
              ItemKind kind = ItemKind::task) {
        return repo().createItem(title, title, kind, ItemStatus::todo, ItemPriority::normal, "", date);
    }
    Goal goal(const std::string& title) { return repo().createGoal(title, {}, std::nullopt, ""); }

    // Declared before home, so it is built first and destroyed last. The view model keeps using
    // the store it was given, which must therefore live longer.
    StoreFixture f;
    HomeViewModel home;
};

TEST_F(HomeViewModelTest, TasksAndNotesKeepTheStoreOrder) {
    // The two kinds alternate, so that a list which took the wrong kind or changed the relative
    // order would differ from the one expected.
    task("a");
    task("n1", today, ItemKind::note);
    task("b");
    task("n2", today, ItemKind::note);
    store().reloadAll();
    std::vector<std::string> order;
    // The expected order is read from the store instead of being written out, so this test does
    // not depend on how the store sorts items of the same day.
    for (const Item& item : store().items()) order.push_back(item.title);
    std::vector<std::string> tasks, notes, expectedTasks, expectedNotes;
    for (const Item& item : home.taskItems()) tasks.push_back(item.title);
    for (const Item& item : home.noteItems()) notes.push_back(item.title);
    // The first letter decides the kind: "n1" and "n2" are expected among the notes, "a" and "b"
    // among the tasks. A new task title here must not start with n.
    for (const auto& title : order) (title[0] == 'n' ? expectedNotes : expectedTasks).push_back(title);
    EXPECT_EQ(tasks, expectedTasks);
    EXPECT_EQ(notes, expectedNotes);
}

// Which strip and which empty block show, and the empty message, by filter, goal and query.
TEST_F(HomeViewModelTest, StripsAndEmptyStateFollowFilterGoalAndQuery) {
    const Goal work = goal("Work");
    // Left over from yesterday, it feeds the carryover strip without being one of today's items,
    // so the first case can expect the strip and the welcome together.
    task("old task", yesterday);
    store().reloadAll();
    // Without a carryover task, the rows that expect no strip would pass for the wrong reason.
    ASSERT_EQ(store().carryoverTasks().size(), 1u);

    struct Case {
        const char* name;
        PillFilter filter;
        std::optional<std::string> goalId;
        const char* query;
        bool searchStrip, carryover, welcome;
        const char* message;
    };
    // Two spaces hide the search strip, yet they already end the welcome and are quoted in the
    // message. A newline does show the strip, so only spaces count as blank there. The goal id
    // "gone" matches no goal, and the message falls back to the filter's own.
    const Case cases[] = {
        {"plain today", PillFilter::today, std::nullopt, "", false, true, true, "No items yet"},
        {"spaces only", PillFilter::today, std::nullopt, "  ", false, false, false, "No results for \"  \""},
        {"newline only", PillFilter::today, std::nullopt, "\n", true, false, false, "No results for \"\n\""},
        {"query kept untrimmed", PillFilter::today, std::nullopt, " ana ", true, false, false,
         "No results for \" ana \""},
        {"goal open", PillFilter::today, work.id, "", false, false, false, "No items in Work"},
        {"unknown goal", PillFilter::archived, "gone", "", false, false, false, "Archive is empty"},
        {"all", PillFilter::all, std::nullopt, "", false, false, false, "No items yet"},
        {"tasks", PillFilter::task, std::nullopt, "", false, false, false, "No items yet"},
        {"notes", PillFilter::note, std::nullopt, "", false, false, false, "No notes yet"},
        {"waiting", PillFilter::waiting, std::nullopt, "", false, false, false, "Nothing waiting"},
        {"done", PillFilter::done, std::nullopt, "", false, false, false, "No completed tasks"},
        {"archived", PillFilter::archived, std::nullopt, "", false, false, false, "Archive is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three values are set on each pass because the rows share one store: a goal or query
        // left from the row before would decide the next result.
        store().setActiveFilter(c.filter);
        store().setActiveGoalId(c.goalId);
        store().setSearchQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(home.showSearchStrip(), c.searchStrip);
        EXPECT_EQ(home.showCarryoverStrip(), c.carryover);
        EXPECT_EQ(home.showWelcome(), c.welcome);
        EXPECT_EQ(home.emptyMessage(), QString::fromUtf8(c.message));
    }
}

TEST_F(HomeViewModelTest, SearchStripTextKeepsTheQueryAndCountsTheList) {
    task("banana");
    // With its outer spaces the query finds nothing, so the strip has to show the untrimmed text
    // together with a count of 0. The plain "banana" afterwards finds the one task.
    store().setSearchQuery(" ana ");
    // The count in the strip comes from the loaded list, so the query has to be followed by a
    // reload before the text is read.
    store().reloadAll();
    EXPECT_EQ(home.searchStripText(), "\" ana \" · 0 found");
    store().setSearchQuery("banana");
    store().reloadAll();
    EXPECT_EQ(home.searchStripText(), "\"banana\" · 1 found");
}

TEST_F(HomeViewModelTest, ClearingTheSearchEmptiesItThenReloads) {
    task("banana");
    store().setSearchQuery("zzz");
    store().reloadAll();
    // Starts from an empty list, so that the one item at the end can only come from the reload
    // inside clearSearch().
    ASSERT_TRUE(store().items().empty());
    home.clearSearch();
    EXPECT_EQ(store().searchQuery(), "");
    EXPECT_EQ(store().items().size(), 1u);
}

TEST_F(HomeViewModelTest, CarryoverMoveToastsAndTheStripGoes) {
    task("old task", yesterday);
    store().reloadAll();
    EXPECT_TRUE(home.showCarryoverStrip());
    EXPECT_EQ(home.carryoverText(), "1 from yesterday");
    // No reload follows in the test: the move itself has to refresh the carryover list, or the
    // strip would still show below.
    home.moveCarryover();
    ASSERT_TRUE(store().toast());
    EXPECT_EQ(store().toast()->message, "Moved 1 to Today");
    EXPECT_FALSE(home.showCarryoverStrip());
}

TEST_F(HomeViewModelTest, HidingTheCarryoverStripLastsForTheStore) {
    task("old task", yesterday);
    store().reloadAll();
    home.hideCarryover();
    EXPECT_FALSE(home.showCarryoverStrip());
    // Going to another filter and back would bring the strip up again if hiding it were tied to
    // the current visit of Today.
    store().selectFilter(PillFilter::all);
    store().selectFilter(PillFilter::today);
    EXPECT_FALSE(home.showCarryoverStrip());
    // A new store (the next start) shows it again.
    HomeViewModel next;
    // This store works on the same fixture, so yesterday's task is still there to be carried over.
    // Only the hidden state is lost, as it belongs to the store object.
    auto fresh = f.makeStore();
    next.setStore(fresh.get());
    EXPECT_TRUE(next.showCarryoverStrip());
}

// The dot: accent only when configured and the last run or check succeeded.
TEST_F(HomeViewModelTest, SyncDotColour) {
    struct Case {
        const char* mode;
        const char* host;
        bool lastOK;
        bool accent;
    };
    // Each row without the accent differs in one condition from the third, which has it: the mode,
    // the last result, or the host, where three spaces count as not set.
    const Case cases[] = {
        {"local", "http://h:8080", true, false}, // an earlier client sync succeeded
        {"client", "http://h:8080", false, false},
        {"client", "http://h:8080", true, true},
        {"client", "   ", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " '" + c.host + "'");
        // Host, mode and result are all written for each row, since the store keeps them from one
        // pass to the next.
        store().setHostURL(c.host);
        store().setSyncMode(c.mode);
        store().setLastSyncOK(c.lastOK);
        EXPECT_EQ(home.syncDotAccent(), c.accent);
        EXPECT_EQ(home.syncDotColor(), c.accent ? themePalette().qlAccent : QColor(Qt::white));
    }
}

TEST_F(HomeViewModelTest, ProfileHeaderAndSyncEntry) {
    EXPECT_EQ(home.profileHeader(), "Ilvo · 0 done");
    for (int i = 0; i < 3; ++i) {
        const Item item = task("t" + std::to_string(i));
        // The patch names only the status. The tasks have to be marked done one by one, and the
        // header sees them after the reload below.
        repo().updateItem(item.id, ItemPatch{.status = ItemStatus::done});
    }
    store().reloadAll();
    EXPECT_EQ(home.profileHeader(), "Ilvo · 3 done");
    // An empty name is not replaced by a default: the separator stays, which is why the expected
    // text starts with a space.
    store().setUserName("");
    EXPECT_EQ(home.profileHeader(), " · 3 done");

    EXPECT_EQ(home.syncMenuTitle(), "Sync Now");
    // The flag is set directly, without a sync running, to show that the title depends on this
    // state alone.
    store().setIsSyncing(true);
    EXPECT_EQ(home.syncMenuTitle(), "Syncing...");
}

TEST_F(HomeViewModelTest, DoneFromTheProfileMenuLeavesTheGoal) {
    const Goal work = goal("Work");
    store().reloadAll();
    store().selectGoal(QString::fromStdString(work.id));
    // Focus is given first so that the last check means something: chooseDone() has to take it
    // away as well as leave the goal and switch the filter.
    home.setComposerFocused(true);
    home.chooseDone();
    EXPECT_FALSE(store().activeGoalId());
    EXPECT_EQ(store().activeFilter(), PillFilter::done);
    EXPECT_FALSE(home.composerFocused());
}

TEST_F(HomeViewModelTest, GoalMenuMarksTheOpenGoal) {
    // Without goals the list is empty; it holds no placeholder entry.
    EXPECT_TRUE(home.goalMenuEntries().isEmpty());
    const Goal work = goal("Work");
    // Named home2 because a local called home would hide the fixture's view model, which is still
    // needed below.
    const Goal home2 = goal("Home");
    store().reloadAll();
    // Reads the entries again on each call, so the same lambda gives the symbols before and after
    // the choice.
    auto symbols = [&] {
        QStringList out;
        for (const QVariant& entry : home.goalMenuEntries()) out << entry.toMap()["symbol"].toString();
        return out;
    };
    EXPECT_EQ(symbols(), (QStringList{"circle.fill", "circle.fill"}));
    // Created after the reload, so it counts only what the choice of a goal causes.
    QSignalSpy changed(&home, &HomeViewModel::goalMenuEntriesChanged);
    home.chooseGoal(QString::fromStdString(home2.id));
    // A lower bound on purpose: the view needs at least one notice to redraw the menu, and how
    // many are sent is left open.
    EXPECT_GE(changed.count(), 1);
    // The entries keep the order in which the goals were made, so the mark sits at index 1 for
    // "Home" while "Work" keeps the plain circle.
    EXPECT_EQ(symbols(), (QStringList{"circle.fill", "target"}));
    EXPECT_EQ(home.goalMenuEntries()[1].toMap()["title"], "Home");
    // With two goals stored, the palette index offered for the next one is 2.
    EXPECT_EQ(home.defaultPaletteIdx(), 2);
}

TEST_F(HomeViewModelTest, SubFilterPillReloadsEvenWhenSelected) {
    const Goal work = goal("Work");
    store().reloadAll();
    store().selectGoal(QString::fromStdString(work.id));
    // An item made behind the store's back shows up only through a reload.
    repo().createItem("late", "late", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "", today,
                      std::nullopt, {work.id});
    // Confirms that the store has not noticed the new item yet; otherwise the size of 1 after the
    // tap would not prove a reload.
    ASSERT_TRUE(store().items().empty());
    home.tapSubFilter("all");
    EXPECT_EQ(store().goalSubFilter(), GoalSubFilter::all);
    EXPECT_EQ(store().items().size(), 1u);
    // The item is a task, so the notes pill empties the list again. The goal itself stays open, as
    // checked below.
    home.tapSubFilter("note");
    EXPECT_EQ(store().goalSubFilter(), GoalSubFilter::note);
    EXPECT_TRUE(store().items().empty());
    EXPECT_EQ(store().activeGoalId(), work.id);
    const QVariantList pills = home.subFilterEntries();
    ASSERT_EQ(pills.size(), 5);
    // The pill at index 2 is the notes one, and its selected flag follows the tap made above.
    EXPECT_TRUE(pills[2].toMap()["selected"].toBool());
    EXPECT_EQ(pills[2].toMap()["label"], "Notes");
}

TEST_F(HomeViewModelTest, StarterRowsAndKeyboard) {
    // One starter row sets three things: the kind, the mark that the user chose it, and the
    // composer's focus.
    home.startNoteCapture();
    EXPECT_EQ(home.kindToggle(), ItemKind::note);
    EXPECT_TRUE(home.userToggledKind());
    EXPECT_TRUE(home.composerFocused());
    // Only the focus is dropped here; the note kind stays until the next starter row changes it.
    home.dismissKeyboard();
    EXPECT_FALSE(home.composerFocused());
    home.startTaskCapture();
    EXPECT_EQ(home.kindToggle(), ItemKind::task);
    // The task row has just focused the composer, so this also shows that opening the goal sheet
    // takes the keyboard away.
    home.startGoalSetup();
    EXPECT_FALSE(home.composerFocused());
    EXPECT_TRUE(home.showNewGoalSheet());
    EXPECT_EQ(home.welcomeText(), "What's next, Ilvo?");
}

// A starter row counts as the user's choice on the composer's toggle: the parse of what is typed
// next no longer picks the kind; only a kind prefix still does.
TEST_F(HomeViewModelTest, StarterRowChoiceOutlastsTheParse) {
    struct Case {
        const char* name;
        // A pointer to the starter row's method, so that both rows run through the same steps in
        // the loop.
        void (HomeViewModel::*row)();
        const char* text;
        ItemKind kind;
    };
    const Case cases[] = {
        {"note row, text read as a task", &HomeViewModel::startNoteCapture, "kirim laporan besok",
         ItemKind::note},
        {"task row, text read as a note", &HomeViewModel::startTaskCapture, "ide baru", ItemKind::task},
        {"note row, task prefix", &HomeViewModel::startNoteCapture, "todo: ide baru", ItemKind::task},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view model for each row, because the user's choice and the typed text would
        // otherwise carry over into the next case.
        HomeViewModel h;
        h.setStore(&store());
        (h.*c.row)();
        ComposerModel& composer = *h.composer();
        EXPECT_TRUE(composer.userToggledKind());
        EXPECT_TRUE(composer.composerFocused());
        composer.setComposerText(c.text);
        // The effective kind is what the toggle, the parse and a prefix come to together, so it
        // can differ from the toggle itself.
        EXPECT_EQ(composer.effectiveKind(), c.kind);
    }
}

// What opens after the drawer has closed, by the callback it made before closing.
TEST_F(HomeViewModelTest, DrawerHandOverOpensOnlyAfterTheCoverClosed) {
    const Item item = task("picked");
    store().reloadAll();
    const QString itemId = QString::fromStdString(item.id);
    struct Case {
        const char* name;
        // The step the drawer takes when something in it is chosen. It takes the view model as a
        // parameter because each case makes its own.
        std::function<void(HomeViewModel&)> callback;
        bool item, people, settings;
    };
    // The itemId captured by reference lives to the end of the test, as do the cases. The last row
    // hands over nothing and guards against a close that opens something by itself.
    const Case cases[] = {
        {"recent item", [&](HomeViewModel& h) { h.drawerSelectItemId(itemId); }, true, false, false},
        {"contacts", [](HomeViewModel& h) { h.drawerOpenPeople(); }, false, true, false},
        {"settings", [](HomeViewModel& h) { h.drawerOpenSettings(); }, false, false, true},
        {"plain close", [](HomeViewModel& h) { h.setDrawerPresented(false); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeViewModel h;
        h.setStore(&store());
        h.openDrawer();
        ASSERT_EQ(h.drawerMode(), DrawerPresentationMode::menu);
        // The first half of the hand-over: the callback ends the drawer mode at once, but what is
        // to open next is only remembered.
        c.callback(h);
        EXPECT_FALSE(h.drawerMode());
        // Nothing opens while the cover is still closing.
        EXPECT_FALSE(h.selectedItem());
        EXPECT_FALSE(h.showPeople());
        EXPECT_FALSE(h.showSettings());
        // The second half, called here by hand in place of the cover telling that it has closed.
        // Only now may the remembered choice take effect.
        h.drawerDismissed();
        EXPECT_EQ(h.selectedItem().has_value(), c.item);
        if (c.item) {
            EXPECT_EQ(h.selectedItem()->id, item.id);
        }
        EXPECT_EQ(h.showPeople(), c.people);
        EXPECT_EQ(h.showSettings(), c.settings);
        // The remembered step is used up, so a later close of the drawer cannot open the same
        // thing again.
        EXPECT_FALSE(h.pendingAfterDrawer());
    }
}

TEST_F(HomeViewModelTest, SearchButtonOpensTheDrawerWithSearch) {
    // Opening the search has to take the keyboard from the composer, so the composer gets it
    // first.
    home.setComposerFocused(true);
    home.openSearch();
    EXPECT_EQ(home.drawerMode(), DrawerPresentationMode::search);
    EXPECT_TRUE(home.drawerStartWithSearch());
    EXPECT_FALSE(home.composerFocused());
    // Writing true leaves it as it is; false closes it.
    home.setDrawerPresented(true);
    EXPECT_EQ(home.drawerMode(), DrawerPresentationMode::search);
    home.setDrawerPresented(false);
    EXPECT_FALSE(home.drawerMode());
}

// Leaves the phone empty unless one is given, as the import tests need only an id and a name.
AppleContactCandidate candidate(const QString& id, const QString& name, const QString& phone = {}) {
    AppleContactCandidate out;
    out.id = id;
    out.name = name;
    out.phone = phone;
    return out;
}

// The import's id is its number of candidates as text: importOf(4) has the id "4". The tests on
// closing sheets rely on this to name the import they mean.
IncomingContactsImport importOf(int candidates) {
    IncomingContactsImport contacts{.id = QString::number(candidates), .sourceTitle = "Kontak", .candidates = {}};
    for (int i = 0; i < candidates; ++i)
        contacts.candidates << candidate(QString::number(i), "C" + QString::number(i));
    return contacts;
}

TEST_F(HomeViewModelTest, ImportSheetHeightByCandidateCount) {
    // Three and four are the two sides of the limit: up to three candidates the smaller height is
    // allowed, from four on only the large one. The first element names std::pair so that the bare
    // braces after it convert to the same type.
    for (const auto& [count, largeOnly] : {std::pair{3, false}, {4, true}, {1, false}}) {
        store().setIncomingContactsImport(importOf(count));
        EXPECT_EQ(home.importSheetLargeOnly(), largeOnly) << count;
    }
}

// A sheet that closes clears the store's hand-over only while it is still the one it showed.
TEST_F(HomeViewModelTest, StoreBoundSheetsClearOnlyTheirOwnHandOver) {
    store().setIncomingContactsImport(importOf(4));
    // The id matches the import shown, so closing its sheet also clears the store.
    home.contactsImportSheetClosed("4");
    EXPECT_FALSE(store().incomingContactsImport());

    store().setIncomingContactsImport(importOf(2));
    home.contactsImportSheetClosed("4"); // an older sheet went away after a newer import arrived
    // The import with the id "2" is still waiting. Clearing it on the old sheet's close would lose
    // contacts the user has not seen yet.
    ASSERT_TRUE(store().incomingContactsImport());

    store().setIncomingSharedFile(IncomingSharedFile{.id = "f2", .fileName = "a.txt", .data = "x", .mimeType = "text/plain"});
    // The same rule for files: "f1" is not the one in the store, so "f2" stays until its own sheet
    // closes.
    home.incomingFileSheetClosed("f1");
    EXPECT_TRUE(store().incomingSharedFile());
    home.incomingFileSheetClosed("f2");
    EXPECT_FALSE(store().incomingSharedFile());
}

TEST_F(HomeViewModelTest, APersonKnownOnlyFromALinkStillOpensTheEditor) {
    // The list hands over the person its tap resolved; an unknown, unnamed one is "Contact".
    home.editPerson({{"id", "nobody"}, {"name", "Contact"}, {"phone", "62812"}});
    // No person has been stored in this test, so the editor has to open with what the map brought
    // along, not with a row from the database.
    ASSERT_TRUE(home.editingPerson());
    EXPECT_EQ(home.editingPerson()->id, "nobody");
    EXPECT_EQ(home.editingPerson()->name, "Contact");
}

TEST_F(HomeViewModelTest, IncomingFileOpensTheEditorAfter250ms) {
    const Item item = task("from file");
    home.incomingFileDone(item);
    // The two advances, 249 and then 1, meet the delay exactly: nothing may open a millisecond
    // early, and the item must be there at 250.
    f.scheduler->advance(249);
    EXPECT_FALSE(home.selectedItem());
    f.scheduler->advance(1);
    ASSERT_TRUE(home.selectedItem());
    EXPECT_EQ(home.selectedItem()->id, item.id);

    // Clears the selection first, so that the check after the next call is not answered by the
    // item opened above.
    home.closeCanvas();
    // A sheet closed without an item starts no timer at all, which is why only the store's own
    // entry is pending at the end.
    home.incomingFileDone(std::nullopt);
    f.scheduler->advance(1000);
    EXPECT_FALSE(home.selectedItem());
    EXPECT_EQ(f.scheduler->pendingCount(), 1u); // only the store's wait for the next day
}

TEST_F(HomeViewModelTest, IncomingFileTimerOutlivedByNothing) {
    const Item item = task("from file");
    {
        // Lives only in this block, so it is destroyed while its 250 ms are still running on the
        // fixture's scheduler.
        HomeViewModel gone;
        gone.setStore(&store());
        gone.incomingFileDone(item);
    }
    // There is no expectation to read here: a callback that still reached the destroyed view model
    // could show only as a crash or in a memory checker.
    f.scheduler->advance(250); // the screen went away first: nothing to touch
}

TEST_F(HomeViewModelTest, UndoRemovesTheToastAndRestores) {
    const Item item = task("oops");
    repo().deleteItem(item.id);
    store().reloadAll();
    // The item id and the true flag tell the undo to bring a deleted item back; the last argument
    // stays empty because no earlier status has to be restored.
    store().showToast("Deleted: oops", QString::fromStdString(item.id), true, std::nullopt);
    home.undoToast();
    EXPECT_FALSE(store().toast());
    // The test does not reload after the undo, so the restored item has to reach the list through
    // undoToast() itself.
    EXPECT_EQ(store().items().size(), 1u);
}

// Contacts are read only with permission, and never asked for.
TEST_F(HomeViewModelTest, ContactsPreload) {
    for (const bool authorized : {false, true}) {
        SCOPED_TRACE(authorized);
        // A new view model for each pass keeps the cache empty at the start, so its size comes
        // from this pass alone.
        HomeViewModel h;
        h.setStore(&store());
        int fetches = 0;
        bool onlyWithPhoneAsked = false;
        // The counters are captured by reference and outlive the calls. The fake answers before it
        // returns, so the cache can be checked right after preloadContacts() without waiting.
        h.setContactsAccess(ContactsAccess{
            .isAuthorized = [&] { return authorized; },
            .fetchAllContacts =
                [&](bool onlyWithPhone, std::function<void(QList<AppleContactCandidate>)> done) {
                    ++fetches;
                    onlyWithPhoneAsked = onlyWithPhone;
                    done({candidate("c1", "Budi", "62811")});
                },
        });
        h.preloadContacts();
        EXPECT_EQ(fetches, authorized ? 1 : 0);
        // The flag starts as false and is written only by a fetch, so it equals authorized in both
        // passes: false when nothing was read, true when contacts with a phone were asked for.
        EXPECT_EQ(onlyWithPhoneAsked, authorized);
        EXPECT_EQ(h.appleContactsCache().size(), authorized ? 1 : 0);
    }
}

TEST_F(HomeViewModelTest, PreviewClosesBackToNoneAndOpensLocalFilesOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    // Closing writes the buffered text to disk; without it the preview could read an empty file.
    file.close();
    QList<QUrl> opened;
    // Stands in for the desktop's opener, so no other program starts. It records the address and
    // reports success.
    home.setLocalFileOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    home.presentPreviewFile(QUrl::fromLocalFile(path));
    EXPECT_EQ(home.previewKind(), "text");
    EXPECT_EQ(home.previewText(), "hello");
    EXPECT_EQ(home.previewTitle(), "a.txt");
    EXPECT_TRUE(home.openPreviewExternally());
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    home.closePreview();
    EXPECT_TRUE(home.quickPreviewURL().isEmpty());
    // With the preview closed there is no file to hand on, so the call reports false.
    EXPECT_FALSE(home.openPreviewExternally());
}

// Closing the preview looks at the file again, so edits made while it was shown go up with the
// next sync (the store's check marks a changed file and toasts it).
TEST_F(HomeViewModelTest, ClosingAnAttachmentPreviewChecksTheFileForEdits) {
    const Item item = task("with file");
    // The store keeps its own copy of the content, and localCachePath names that copy. It is the
    // file the preview shows and the test edits.
    const auto attachment = store().addAttachment(QString::fromStdString(item.id), "notes.txt", "first", "text/plain");
    ASSERT_TRUE(attachment);
    const QString path = QString::fromStdString(attachment->localCachePath);
    // The unedited pass comes first, while the file still has the content it was added with.
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited);
        // A toast left over from before would hide whether this close raised one.
        store().setToast(std::nullopt);
        home.presentAttachmentPreview(QString::fromStdString(attachment->id), path);
        EXPECT_EQ(home.quickPreviewURL(), QUrl::fromLocalFile(path));
        if (edited) {
            // The file object ends with this block, which closes it and writes its buffer out. The
            // new text is therefore on disk before closePreview() looks at the file.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("edited in another app");
        }
        home.closePreview();
        EXPECT_TRUE(home.quickPreviewURL().isEmpty());
        if (edited) {
            ASSERT_TRUE(store().toast());
            EXPECT_EQ(store().toast()->message, "Synced changes: notes.txt");
        } else {
            EXPECT_FALSE(store().toast());
        }
    }
}

// A row tap and the menu's "Open" take the keyboard from the composer before the editor opens.
TEST_F(HomeViewModelTest, OpeningAnItemReleasesTheComposerFirst) {
    const Item plan = task("Plan the trip");
    store().reloadAll();
    ItemsScrollListModel list;
    list.setStore(&store());
    // The list does not know the view model: both ways of opening end in this signal, and the test
    // makes the connection itself.
    QObject::connect(&list, &ItemsScrollListModel::openItemRequested, &home, &HomeViewModel::openItemId);
    const QString id = QString::fromStdString(plan.id);
    const struct {
        const char* how;
        std::function<void()> open;
    } cases[] = {
        {"row tap", [&] { list.openItem(id); }},
        {"menu Open", [&] { list.runMenuEntry(id, "open"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        home.setComposerFocused(true);
        QStringList order;
        // Each handler notes its signal as it arrives, with the focus value at that moment; false
        // is printed as 0.
        const auto focus = QObject::connect(&home, &HomeViewModel::composerFocusedChanged, [&] {
            order << QStringLiteral("composerFocused=%1").arg(home.composerFocused());
        });
        const auto selected = QObject::connect(&home, &HomeViewModel::selectedItemChanged,
                                               [&] { order << QStringLiteral("selectedItem"); });
        c.open();
        // The handlers write to order, which is local to this pass. Left connected, they would be
        // called by the next pass's setComposerFocused(true) after it had gone.
        QObject::disconnect(focus);
        QObject::disconnect(selected);
        // Comparing the whole list fixes both the order and the number: one loss of focus, then
        // one selection.
        EXPECT_EQ(order, QStringList({"composerFocused=0", "selectedItem"}));
        ASSERT_TRUE(home.selectedItem());
        EXPECT_EQ(home.selectedItem()->id, plan.id);
        // Clears the selection, so that opening the same item in the next pass is a change again
        // and sends its signal.
        home.closeCanvas();
    }
}

// An attachment's preview is titled with its own name, not the cache file's "<id>_<name>".
TEST_F(HomeViewModelTest, AttachmentPreviewShowsTheAttachmentsName) {
    const Item item = task("receipt");
    const auto attachment =
        store().addAttachment(QString::fromStdString(item.id), "Foto Struk Belanja.png", "png", "image/png");
    ASSERT_TRUE(attachment);
    const QString path = QString::fromStdString(attachment->localCachePath);
    // If the cache file carried the plain name, the title below would be right even when taken
    // from the path.
    ASSERT_NE(QFileInfo(path).fileName(), "Foto Struk Belanja.png");
    home.presentAttachmentPreview(QString::fromStdString(attachment->id), path);
    EXPECT_EQ(home.previewTitle(), "Foto Struk Belanja.png");
    home.closePreview();
}

// Through the store's own address book: read only once the folder was allowed, never asked for.
TEST_F(HomeViewModelTest, ContactsPreloadFromTheStoresAddressBook) {
    const QString folder = f.homePath() + "/contacts";
    QDir().mkpath(folder);
    QFile card(folder + "/budi.vcf");
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    // One card in vCard 3.0, whose lines end in CR LF as the format requires. FN gives the name
    // that is checked at the end.
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Budi Santoso\r\nTEL;TYPE=CELL:0812-3456-7890\r\nEND:VCARD\r\n");
    card.close();
    store().setContactsFolder(folder);

    home.preloadContacts();
    // Lets queued work run first, so an unwanted read has a chance to show up before the cache is
    // found empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(home.appleContactsCache().isEmpty());
    EXPECT_FALSE(f.settings()->contains("quillet.contactsAccess")); // not asked

    // Writes the answer straight into the settings, as if the folder had been allowed earlier. The
    // same preloadContacts() call then goes on to read it.
    f.settings()->setValue("quillet.contactsAccess", "granted");
    home.preloadContacts();
    // This address book delivers its contacts later, through the event loop, so the test has to
    // wait instead of reading the cache at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.appleContactsCache().isEmpty(); }));
    EXPECT_EQ(home.appleContactsCache().front().name, "Budi Santoso");
}

} // namespace
