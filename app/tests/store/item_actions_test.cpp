/*
 * Checks what item actions and the restoring of editor drafts leave in storage and what they tell
 * the user through toasts, haptics and the console log. One group of tests goes through a whole
 * AppStore from StoreFixture; the other, built on ActionSteps, drives ItemActions directly with
 * callbacks that record the order of the steps. Failures are provoked in storage itself by SQL
 * triggers, so the real repository code runs up to the refusal. Drafts are restored either by
 * calling the restore directly or by building a further store on the same fixture, which stands
 * for the next start of the app. Stored results are read back through the repository, because an
 * Item held by a test stays as it was when it was made.
 */
#include "store/editor_drafts.h"
#include "support/refusing_draft_folders.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>
#include <quillet/item_patch.h>
#include <set>
#include <sqlite3.h>
#include <stdexcept>

using namespace quillet;
using namespace quillet::app;
using quillet::app::testing::RefusingDraftFolders;
using quillet::app::testing::StoreFixture;

namespace {

// Writes straight through the repository, so no toast or haptic arises from the setup, then
// reloads so that the store's lists hold the new item. The returned Item is a snapshot: its status
// does not follow later actions.
Item addTask(AppStore& store, const std::string& title, ItemStatus status = ItemStatus::todo,
             std::optional<std::string> date = std::nullopt) {
    Item item = store.repo().createItem(title, title, ItemKind::task, status, ItemPriority::normal, "", date);
    store.reloadAll();
    return item;
}

// Reads the row, not the loaded lists. The result of getItem is dereferenced unchecked, so the id
// must belong to a stored item.
ItemStatus storedStatus(AppStore& store, const std::string& id) {
    return store.repo().getItem(id)->status;
}

// Every later update of an item fails in storage.
void failItemUpdates(AppStore& store) {
    // The trigger aborts updates only; inserts and reads go on working. Deleting an item fails
    // under it too, since a delete is an update of its row. It stays in the database, so a test
    // that needs working updates afterwards needs another fixture.
    store.db().execScript("CREATE TRIGGER fail_updates BEFORE UPDATE ON items BEGIN "
                          "SELECT RAISE(ABORT, 'no updates'); END;");
}

ToastBannerState toastOf(const AppStore& store) {
    return store.toast().value_or(ToastBannerState{.message = "<none>"});
}

// The live items titled `title` that another connection sees: only what is committed.
int committedTitled(const AppStore& store, const std::string& title) {
    sqlite3* db = nullptr;
    // Stays -1 when the file cannot be opened or no row comes back, which keeps a failed look
    // apart from a true count of 0.
    int count = -1;
    if (sqlite3_open_v2(store.databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM items WHERE title = ? AND deleted_at IS NULL", -1,
                           &statement, nullptr);
        // The length is in bytes, not characters, and SQLITE_TRANSIENT makes SQLite take its own
        // copy of the text.
        sqlite3_bind_text(statement, 1, title.c_str(), int(title.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    // Outside the branch because sqlite3_open_v2 can hand back a handle even when it fails, and
    // that handle must be closed too; closing a null one does nothing.
    sqlite3_close(db);
    return count;
}

// 18 bytes long but a single grapheme, so a cut counted in bytes or UTF-16 units gives another
// result than one counted in graphemes.
const std::string family =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // one grapheme

} // namespace

// A completion toast shows up to 22 graphemes of the title, a delete toast up to 20; an ellipsis
// follows only when something was cut off.
TEST(ItemActions, ToastTitlesAreShortenedByGraphemes) {
    struct Case {
        std::string title;
        bool deleting;
        QString message;
    };
    const std::string t21 = "abcdefghijklmnopqrstu";
    const std::string t22 = family + "bcdefghijklmnopqrstuv"; // the emoji family counts one
    const std::string t23 = t22 + "w";
    // t22 is the family plus 21 letters, 22 graphemes, and fits whole. t23 has one more, so its
    // last letter gives way to the ellipsis. t21 has 21 letters, which would fit a completion
    // toast, but the delete toast keeps 20 and drops the "u".
    const std::vector<Case> cases{
        {t22, false, "Done: " + QString::fromStdString(t22)},
        {t23, false, "Done: " + QString::fromStdString(t22) + QChar(0x2026)},
        {t21, true, "Deleted: abcdefghijklmnopqrst" + QString(QChar(0x2026))},
        {"Beli susu", true, "Deleted: Beli susu"},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        AppStore& store = f.store();
        const Item item = addTask(store, c.title);
        // Passed straight from a loaded list, which the action's reload replaces.
        const Item& loaded = store.recentItems().at(0);
        c.deleting ? store.deleteItem(loaded) : store.toggleDone(loaded);
        // From here on `loaded` may refer to an element that is gone, so the checks below use only
        // `item`, which is a copy, and the case.
        const ToastBannerState toast = toastOf(store);
        EXPECT_EQ(toast.message, c.message);
        EXPECT_EQ(toast.undoItemId, QString::fromStdString(item.id));
        EXPECT_EQ(toast.undoWasDelete, c.deleting);
        // Only a completion has to remember a status. Undoing a delete brings the item back as it
        // was, so that toast carries none.
        EXPECT_EQ(toast.undoPreviousStatus, c.deleting ? std::nullopt : std::optional(ItemStatus::todo));
    }
}

TEST(ItemActions, UndoOfCompletionPutsTheOldStatusBackOnce) {
    StoreFixture f;
    AppStore& store = f.store();
    const Item item = addTask(store, "Laporan", ItemStatus::archived);

    store.toggleDone(item);
    EXPECT_EQ(storedStatus(store, item.id), ItemStatus::done);
    EXPECT_EQ(f.haptics->impacts, std::vector{HapticStyle::medium});

    store.performUndo();
    EXPECT_EQ(storedStatus(store, item.id), ItemStatus::archived);
    EXPECT_FALSE(store.toast());

    // Nothing left to undo: a later change stays.
    store.repo().updateItem(item.id, ItemPatch{.status = ItemStatus::waiting});
    store.performUndo();
    EXPECT_EQ(storedStatus(store, item.id), ItemStatus::waiting);
    // An undo with no toast showing is no error: it changes nothing and logs nothing.
    EXPECT_TRUE(f.console->lines.isEmpty());
}

// What can be undone lives in the toast itself. The "Copied" toast replaces the one from the
// completion and names no item, so the undo that follows finds nothing to do and the task stays
// done.
TEST(ItemActions, ANewerToastEndsTheUndo) {
    StoreFixture f;
    AppStore& store = f.store();
    const Item item = addTask(store, "Telepon Budi");
    // As QML calls them: by id, with the item as last loaded.
    const QString id = QString::fromStdString(item.id);
    store.toggleDone(id);
    EXPECT_EQ(toastOf(store).message, "Done: Telepon Budi");
    store.copyItemText(id);
    EXPECT_EQ(f.clipboard->text(), "Telepon Budi");
    EXPECT_EQ(toastOf(store), ToastBannerState{.message = "Copied"});
    store.performUndo();
    EXPECT_EQ(storedStatus(store, item.id), ItemStatus::done);
    // The extra parentheses are needed: the preprocessor would take the comma inside the braces
    // for one between macro arguments.
    EXPECT_EQ(f.haptics->impacts, (std::vector{HapticStyle::medium, HapticStyle::light}));
}

TEST(ItemActions, ReopeningADoneItemOffersNoUndo) {
    StoreFixture f;
    AppStore& store = f.store();
    const Item item = addTask(store, "Selesai", ItemStatus::done);
    store.toggleDone(item);
    EXPECT_EQ(storedStatus(store, item.id), ItemStatus::todo);
    // Compares the whole toast, not just its message: the undo fields must be at their defaults,
    // which is what makes this toast offer no undo.
    EXPECT_EQ(toastOf(store), ToastBannerState{.message = "Moved to Todo"});
    EXPECT_EQ(f.haptics->impacts, std::vector{HapticStyle::medium});
}

TEST(ItemActions, UndoOfDeleteRestoresTheItem) {
    StoreFixture f;
    AppStore& store = f.store();
    const Item item = addTask(store, "Hapus aku", ItemStatus::todo, "2025-01-02");
    store.deleteItem(item);
    EXPECT_EQ(f.haptics->impacts, std::vector{HapticStyle::light});
    EXPECT_TRUE(store.items().empty());
    store.performUndo();
    // Stops the test when the list is empty, before the next line indexes it.
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].id, item.id);
    EXPECT_FALSE(store.toast());
}

// Each case runs twice on separate fixtures: once to see the change stored with its toast and no
// haptic, once with updates refused to see a single log line and no toast.
TEST(ItemActions, OneFieldChangesAndTheirToasts) {
    struct Case {
        const char* name;
        ItemStatus status;
        ItemKind kind;
        // The signature picks the overload taking an Item where an action also has one taking an
        // id.
        void (AppStore::*action)(const Item&);
        QString message;
        std::function<bool(const Item&)> stored;
    };
    const std::vector<Case> cases{
        {"mark waiting", ItemStatus::todo, ItemKind::task, &AppStore::toggleWaiting, "Marked Waiting",
         [](const Item& i) { return i.status == ItemStatus::waiting; }},
        {"clear waiting", ItemStatus::waiting, ItemKind::task, &AppStore::toggleWaiting, "Cleared Waiting",
         [](const Item& i) { return i.status == ItemStatus::todo; }},
        {"task to note", ItemStatus::todo, ItemKind::task, &AppStore::toggleKind, "Moved to Note",
         [](const Item& i) { return i.kind == ItemKind::note; }},
        {"note to task", ItemStatus::todo, ItemKind::note, &AppStore::toggleKind, "Moved to Task",
         [](const Item& i) { return i.kind == ItemKind::task; }},
        // 17:30 UTC is already the next day in Jakarta.
        {"to today", ItemStatus::todo, ItemKind::task, &AppStore::bringItemToToday, "Moved to Today",
         [](const Item& i) { return i.targetDate == "2025-01-02"; }},
        {"archive", ItemStatus::todo, ItemKind::task, &AppStore::archiveItem, "Archived",
         [](const Item& i) { return i.status == ItemStatus::archived; }},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        AppStore& store = f.store();
        // Not followed by a reload, so the action has to work from the Item it is given and not
        // from the loaded lists. The date lies before the fixture's today, 2025-01-02, so moving
        // the item to today is a real change.
        const Item item = store.repo().createItem("Rapat", "Rapat", c.kind, c.status, ItemPriority::normal,
                                                  "", std::string("2024-12-30"));
        (store.*c.action)(item);
        EXPECT_TRUE(c.stored(*store.repo().getItem(item.id))) << c.name;
        EXPECT_EQ(toastOf(store), ToastBannerState{.message = c.message}) << c.name;
        EXPECT_TRUE(f.haptics->impacts.empty()) << c.name;

        // The same change refused by storage: one line, no toast.
        StoreFixture failing;
        AppStore& other = failing.store();
        const Item again = other.repo().createItem("Rapat", "Rapat", c.kind, c.status, ItemPriority::normal);
        failItemUpdates(other);
        (other.*c.action)(again);
        EXPECT_FALSE(other.toast()) << c.name;
        ASSERT_EQ(failing.console->lines.size(), 1) << c.name;
        // These actions share the operation name updateItem in the log, unlike those in the next
        // test, which log under names of their own.
        EXPECT_TRUE(failing.console->lines[0].startsWith("[Quillet updateItem error] ")) << c.name;
    }
}

TEST(ItemActions, FailuresLogTheirOperationAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(AppStore&, const Item&)> act;
        QString prefix;
    };
    const std::vector<Case> cases{
        {"done", [](AppStore& s, const Item& i) { s.toggleDone(i); }, "[Quillet toggleDone error] "},
        {"date", [](AppStore& s, const Item& i) { s.setItemDate(i.id, "2025-02-01"); },
         "[Quillet setItemDate error] "},
        {"delete", [](AppStore& s, const Item& i) { s.deleteItem(i); }, "[Quillet deleteItem error] "},
        {"carry over", [](AppStore& s, const Item&) { s.bringAllCarryoverToToday(); },
         "[Quillet bringCarryover error] "},
        {"park", [](AppStore& s, const Item&) { s.parkAllCarryover(); }, "[Quillet parkCarryover error] "},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        AppStore& store = f.store();
        // The past date puts the task among the carryover. Without it the last two cases would
        // have nothing to update: they would meet no refusal and would show a toast with a count
        // of 0.
        const Item item = addTask(store, "Lama", ItemStatus::todo, "2024-12-30");
        ASSERT_EQ(store.carryoverTasks().size(), 1u);
        failItemUpdates(store);
        c.act(store, item);
        ASSERT_EQ(f.console->lines.size(), 1) << c.name;
        EXPECT_TRUE(f.console->lines[0].startsWith(c.prefix)) << c.name << f.console->lines[0].toStdString();
        EXPECT_FALSE(store.toast()) << c.name;
        // The haptic belongs to a change that was stored, so a refused one must not be felt
        // either.
        EXPECT_TRUE(f.haptics->impacts.empty()) << c.name;
    }
}

TEST(ItemActions, CarryoverMovesOrParksEveryListedTask) {
    StoreFixture f;
    AppStore& store = f.store();
    // An empty carryover list is not an error and is still confirmed, with a count of 0.
    store.bringAllCarryoverToToday();
    EXPECT_EQ(toastOf(store), ToastBannerState{.message = "Moved 0 to Today"});
    store.parkAllCarryover();
    EXPECT_EQ(toastOf(store), ToastBannerState{.message = "Parked 0 to All"});

    const Item a = addTask(store, "Satu", ItemStatus::todo, "2024-12-30");
    const Item b = addTask(store, "Dua", ItemStatus::todo, "2024-12-31");
    store.bringAllCarryoverToToday();
    EXPECT_EQ(toastOf(store), ToastBannerState{.message = "Moved 2 to Today"});
    EXPECT_EQ(store.repo().getItem(a.id)->targetDate, "2025-01-02");
    EXPECT_TRUE(store.carryoverTasks().empty());

    // Both tasks are dated today by now. Only "Dua" is put back into the past, so the next count
    // is 1 and not 2. The reload matters, because the carryover list is a loaded one and would
    // otherwise still be empty.
    store.repo().setItemDate(b.id, "2024-12-01");
    store.reloadAll();
    store.parkAllCarryover();
    EXPECT_EQ(toastOf(store), ToastBannerState{.message = "Parked 1 to All"});
    // Parking clears the date altogether instead of choosing another one.
    EXPECT_EQ(store.repo().getItem(b.id)->targetDate, std::nullopt);
}

// The steps after a change, in order, over a real repository.
class ActionSteps : public ::testing::Test {
protected:
    // Writes haptics into the same list as the other steps, so their place in the order shows. The
    // pointer is not owned and must be set before the first impact.
    struct StepHaptics : Haptics {
        std::vector<std::string>* steps;
        void impact(HapticStyle style) override {
            steps->push_back(style == HapticStyle::medium ? "haptic medium" : "haptic light");
        }
    };

    // Builds a context with a real repository whose callbacks only record. Reloading changes no
    // list here, and the toast callback keeps just the message, dropping the undo data; a test
    // that wants an undo has to plant it in `toast` itself.
    ActionContext context() {
        ActionContext c;
        c.repo = &store.repo();
        c.services = f.services();
        auto haptics = std::make_shared<StepHaptics>();
        haptics->steps = &steps;
        // Only the haptics are replaced; the other services remain those of the fixture.
        c.services.haptics = haptics;
        c.reloadAll = [this] { steps.push_back("reload"); };
        c.scheduleDebouncedSync = [this] { steps.push_back("sync"); };
        c.showToast = [this](const QString& m, const std::optional<QString>&, bool,
                             std::optional<ItemStatus>) {
            steps.push_back("toast " + m.toStdString());
            toast = ToastBannerState{.message = m};
        };
        c.currentToast = [this] { return toast; };
        c.dismissToast = [this] { toast.reset(); };
        c.carryoverTasks = [] { return std::vector<Item>{}; };
        return c;
    }

    StoreFixture f;
    // Refers into `f`, so it must stay declared after it: members are initialized in the order of
    // their declaration.
    AppStore& store = f.store();
    std::vector<std::string> steps;
    // The toast now showing, as the actions see it: currentToast reads it, dismissToast clears it
    // without recording a step.
    std::optional<ToastBannerState> toast;
};

TEST_F(ActionSteps, RepositoryHapticReloadSyncToast) {
    using Steps = std::vector<std::string>;
    const Item item = addTask(store, "Tugas");
    // No row has this id. A change that meets no row counts as success and is confirmed, unlike
    // one that storage refuses.
    const Item gone{.id = "no-such-item", .title = "Hilang"};
    struct Case {
        const char* name;
        std::function<void(ItemActions&)> act;
        Steps expected;
    };
    const std::vector<Case> cases{
        {"done",
         [&](ItemActions& a) { a.toggleDone(item); },
         {"haptic medium", "reload", "sync", "toast Done: Tugas"}},
        {"waiting",
         [&](ItemActions& a) { a.toggleWaiting(item); },
         {"reload", "sync", "toast Marked Waiting"}},
        {"delete",
         [&](ItemActions& a) { a.deleteItem(item); },
         {"haptic light", "reload", "sync", "toast Deleted: Tugas"}},
        {"copy", [&](ItemActions& a) { a.copyItemText(item); }, {"haptic light", "toast Copied"}},
        {"date", [&](ItemActions& a) { a.setItemDate(item.id, std::nullopt); }, {"reload", "sync"}},
        {"gone item still confirms",
         [&](ItemActions& a) { a.toggleDone(gone); },
         {"haptic medium", "reload", "sync", "toast Done: Hilang"}},
        {"undo without a previous status",
         [&](ItemActions& a) {
             // Set directly, so it adds no step of its own. It names an item but no previous
             // status, and the undo still ends in a reload and a sync, with no haptic or new
             // toast.
             toast = ToastBannerState{.message = "x"};
             toast->undoItemId = QString::fromStdString(item.id);
             a.performUndo();
         },
         {"reload", "sync"}},
    };
    for (const Case& c : cases) {
        steps.clear();
        ItemActions actions(context());
        c.act(actions);
        EXPECT_EQ(steps, c.expected) << c.name;
    }
}

// A draft over a version stored meanwhile: the copy of that version and the draft's write are
// one step, told (lists reloaded, toasts) only once both are stored; a refused write leaves
// neither and tells nothing.
TEST_F(ActionSteps, ADraftOverAVersionStoredMeanwhileIsToldOnceAllIsStored) {
    using Steps = std::vector<std::string>;
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "write refused" : "write works");
        StoreFixture fixture;
        AppStore& s = fixture.store();
        const Item seen = s.repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo,
                                              ItemPriority::normal, "awal");
        // Moves the clock on so that the update below gets a later time than the one the draft has
        // seen.
        fixture.setNow(StoreFixture::defaultNow + 60);
        s.repo().updateItem(seen.id, ItemPatch{.bodyMd = "dari laptop"});
        // Only updates are refused, and the conflict copy is an insert that would succeed alone.
        // Finding no copy afterwards therefore shows that it was rolled back together with the
        // refused write.
        if (refused) failItemUpdates(s);
        // The draft was typed on "awal", while storage by now holds "dari laptop". The seen fields
        // carry the older version, and the difference is what reveals the conflict.
        const EditorDraft draft{.itemId = seen.id,
                                .kind = seen.kind,
                                .title = "Rapat",
                                .bodyMd = "draf",
                                .seenTitle = seen.title,
                                .seenBodyMd = seen.bodyMd,
                                .seenUpdatedAt = seen.updatedAt,
                                .seenServerSeq = seen.serverSeq};
        Steps told;
        ActionContext c = context();
        c.repo = &s.repo();
        // Counts the copies through a second connection at the moment of the reload. A reload told
        // before the commit would be recorded as "reload 0".
        c.reloadAll = [&] { told.push_back("reload " + std::to_string(committedTitled(s, "Rapat (conflict)"))); };
        c.scheduleDebouncedSync = [&] { told.push_back("sync"); };
        c.showToast = [&](const QString& m, const std::optional<QString>&, bool, std::optional<ItemStatus>) {
            told.push_back("toast " + m.toStdString());
        };
        ItemActions actions(c);
        EditorDraft attempt = draft;
        EXPECT_EQ(actions.restoreEditorDraft(attempt), !refused);
        EXPECT_EQ(committedTitled(s, "Rapat (conflict)"), refused ? 0 : 1);
        EXPECT_EQ(s.repo().getItem(seen.id)->bodyMd, refused ? "dari laptop" : "draf");
        // The copy and the draft's write each bring a reload, but both come after the commit and
        // so both count 1. A single sync follows, then the toast about the copy, then the one
        // about the draft.
        const Steps expected = refused ? Steps{}
                                       : Steps{"reload 1", "reload 1", "sync",
                                               "toast Edited on another device · both versions kept",
                                               "toast Unsaved changes restored"};
        EXPECT_EQ(told, expected);
    }
}

// A draft goes over a version it was not typed on only once that version is kept as the conflict copy
// the draft names. Set aside (its editor's later save may be what is stored) it never goes over
// such a version: its text is kept beside it, once.
TEST_F(ActionSteps, ADraftGoesOnlyOverTheVersionItRestsOn) {
    using Bodies = std::multiset<std::string>;
    struct Case {
        const char* name;
        bool aside;
        std::optional<std::string> copyBefore; // a "Rapat (conflict)" with this body, named by the draft
        // Gives the draft a copy id that no row has, as if the copy had been named but never
        // stored.
        bool namesNoStoredCopy;
        std::string itemBody;
        std::string toast;
        // A multiset, so that a second copy with the same body makes the comparison fail instead
        // of vanishing.
        Bodies copies;
    };
    // Storage holds "dari laptop" in every case and the draft holds "draf". A named copy with the
    // body "dari laptop" lets the draft go over the item with no new copy. One with "sebelumnya"
    // does not cover the stored version, so a second copy is made first. A draft set aside with no
    // such copy leaves the item alone and becomes the copy itself.
    const std::vector<Case> cases{
        {"names the copy of the stored version",
         false,
         "dari laptop",
         false,
         "draf",
         "Unsaved changes restored",
         {"dari laptop"}},
        {"names the copy of an older version",
         false,
         "sebelumnya",
         false,
         "draf",
         "Unsaved changes restored",
         {"sebelumnya", "dari laptop"}},
        {"names a copy never stored",
         false,
         std::nullopt,
         true,
         "draf",
         "Unsaved changes restored",
         {"dari laptop"}},
        {"set aside, names the copy of the stored version",
         true,
         "dari laptop",
         false,
         "draf",
         "Unsaved changes restored",
         {"dari laptop"}},
        {"set aside, over another version",
         true,
         std::nullopt,
         false,
         "dari laptop",
         "Edited on another device · both versions kept",
         {"draf"}},
        {"set aside, its text kept beside already", true, "draf", false, "dari laptop", "<none>", {"draf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        AppStore& s = fixture.store();
        const Item seen = s.repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo,
                                              ItemPriority::normal, "awal");
        fixture.setNow(StoreFixture::defaultNow + 60);
        s.repo().updateItem(seen.id, ItemPatch{.bodyMd = "dari laptop"});
        EditorDraft draft{.itemId = seen.id,
                          .kind = seen.kind,
                          .title = "Rapat",
                          .bodyMd = "draf",
                          .seenTitle = seen.title,
                          .seenBodyMd = seen.bodyMd,
                          .seenUpdatedAt = seen.updatedAt,
                          .seenServerSeq = seen.serverSeq,
                          .aside = c.aside};
        if (c.copyBefore)
            draft.keptCopyId = s.repo()
                                   .createItem("Rapat (conflict)", "Rapat", ItemKind::note, ItemStatus::todo,
                                               ItemPriority::normal, *c.copyBefore)
                                   .id;
        if (c.namesNoStoredCopy) draft.keptCopyId = "0190f5c2-0000-7000-8000-00000000abcd";
        std::string toast = "<none>";
        ActionContext context = this->context();
        context.repo = &s.repo();
        // Keeps the last toast only. Where a copy is made and the draft is then written, the later
        // message about the restored changes is the one compared.
        context.showToast = [&](const QString& m, const std::optional<QString>&, bool,
                                std::optional<ItemStatus>) { toast = m.toStdString(); };
        ItemActions actions(context);
        const auto copies = [&] {
            Bodies bodies;
            for (const Item& item :
                 s.repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true))
                if (item.title == "Rapat (conflict)") bodies.insert(item.bodyMd);
            return bodies;
        };

        // True means the draft is dealt with, not that it went over the item: the drafts set aside
        // that leave the item's body alone return it too.
        EXPECT_TRUE(actions.restoreEditorDraft(draft));
        EXPECT_EQ(s.repo().getItem(seen.id)->bodyMd, c.itemBody);
        EXPECT_EQ(copies(), c.copies);
        EXPECT_EQ(toast, c.toast);
        // A start that ended before removing the draft: the next one keeps nothing twice.
        EXPECT_TRUE(actions.restoreEditorDraft(draft));
        EXPECT_EQ(copies(), c.copies);
    }
}

// A start that makes an item of a draft and ends before removing the draft file: the next start
// finds that item through the draft and makes no second one.
TEST_F(ActionSteps, ADraftMadeIntoAnItemIsMadeOnce) {
    EditorDraft draft;
    draft.itemId = "0190f5c2-0000-7000-8000-00000000abcd";
    draft.kind = ItemKind::note;
    draft.title = "Catatan pulihan";
    draft.bodyMd = "isi yang diketik";
    ItemActions actions(context());
    // Takes the draft as the restore reports it on the way, which is what a start would have
    // written back to the draft file.
    std::optional<EditorDraft> kept;
    ASSERT_TRUE(actions.restoreEditorDraft(draft, [&](const EditorDraft& progressed) { kept = progressed; }));
    ASSERT_TRUE(kept);
    const auto titled = [&] {
        int count = 0;
        for (const Item& item : store.repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true))
            count += item.title == "Catatan pulihan" && item.bodyMd == "isi yang diketik";
        return count;
    };
    ASSERT_EQ(titled(), 1);
    // The next start knows the draft only from its file, so whatever leads to the item already
    // made has to survive the trip through JSON.
    EXPECT_EQ(EditorDraft::fromJson(kept->toJson()), kept);

    // The draft file as the ended start left it.
    steps.clear();
    // The callback must not run this time: a call would mean that the restore was making an item
    // again.
    EXPECT_TRUE(actions.restoreEditorDraft(*kept, [](const EditorDraft&) { ADD_FAILURE() << "made again"; }));
    EXPECT_EQ(titled(), 1);
    EXPECT_TRUE(steps.empty()) << "nothing new to tell";
}

// A draft whose item is not in the file becomes a new item even without a title: the body's first
// line names it. A draft with neither title nor body holds nothing and is only removed. Over its
// item, a blank title keeps the stored one, as in the editor.
TEST(ItemActions, EveryDraftEndsInAnItemOrIsRemoved) {
    struct Case {
        const char* name;
        bool itemInFile;
        std::string title;
        std::string body;
        std::optional<std::string> madeTitle; // none: no item made
    };
    // The first line that is not blank names the item, trimmed: "\n  isi saja  \nlagi" gives "isi
    // saja". The body itself is stored untouched, with its leading line break and spaces.
    const std::vector<Case> cases{
        {"blank title", false, "", "baris pertama\nbaris kedua", "baris pertama"},
        {"whitespace title", false, " \t ", "\n  isi saja  \nlagi", "isi saja"},
        {"blank title and body", false, "", "", std::nullopt},
        {"whitespace title and body", false, "  ", " \n\t", std::nullopt},
        {"blank title over its item", true, " ", "isi baru", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        std::string itemId = "0190f5c2-0000-7000-8000-00000000abcd";
        if (c.itemInFile)
            itemId = f.store()
                         .repo()
                         .createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo, ItemPriority::normal)
                         .id;
        // With no item in the file the seen fields come from a default Item, so the draft rests on
        // no stored version.
        const Item seen = c.itemInFile ? *f.store().repo().getItem(itemId) : Item{};
        EditorDrafts drafts(f.draftFolders(), f.console);
        // Makes sure that the draft is really on disk; otherwise the next start would have nothing
        // to restore and the cases expecting no item would pass for the wrong reason.
        ASSERT_EQ(drafts.keep(EditorDraft{.itemId = itemId,
                                          .kind = ItemKind::note,
                                          .title = c.title,
                                          .bodyMd = c.body,
                                          .seenTitle = seen.title,
                                          .seenBodyMd = seen.bodyMd,
                                          .seenUpdatedAt = seen.updatedAt,
                                          .seenServerSeq = seen.serverSeq}),
                  TextKeeping::onDisk);

        // Making a store restores the waiting drafts, so no explicit call is needed here.
        const std::unique_ptr<AppStore> next = f.makeStore();
        const std::vector<Item> items =
            next->repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true);
        EXPECT_TRUE(drafts.all().empty());
        if (c.itemInFile) {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].title, "Rapat");
            EXPECT_EQ(items[0].bodyMd, c.body);
        } else if (c.madeTitle) {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].title, *c.madeTitle);
            EXPECT_EQ(items[0].bodyMd, c.body);
            EXPECT_EQ(items[0].kind, ItemKind::note);
        } else {
            EXPECT_TRUE(items.empty());
        }
        // The message appears when an item was made or written over. Removing a draft that holds
        // nothing is silent.
        EXPECT_EQ(toastOf(*next).message, c.madeTitle || c.itemInFile ? "Unsaved changes restored" : "<none>");
        // One more start finds no draft and so does not announce the same restore again.
        EXPECT_FALSE(f.makeStore()->toast());
    }
}

// A draft kept in the runtime folder for an item not in the file: the start that makes the item
// first moves the draft, naming that item, into the app folder, and removes it once the item is
// stored. A start that ends at any of those steps leaves one item, made of the draft, to the next.
TEST(ItemActions, ARuntimeDraftBecomesOneItemWhateverStepAStartEndsAt) {
    // A type of its own, so that the catch below lets other exceptions through and they fail the
    // test.
    struct Killed : std::runtime_error {
        Killed() : std::runtime_error("killed") {}
    };
    const struct {
        const char* name;
        EditorDrafts::Step stop;
    } cases[] = {
        {"moved into the app folder, the runtime copy not gone yet", EditorDrafts::Step::removingOthers},
        {"the item stored, the draft not removed yet", EditorDrafts::Step::removing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        // New items are refused at first, so the draft still waits once the stop is in place.
        f.store().db().execScript("CREATE TRIGGER fail_inserts BEFORE INSERT ON items BEGIN "
                                  "SELECT RAISE(ABORT, 'no inserts'); END;");
        EditorDraft draft;
        draft.itemId = "0190f5c2-0000-7000-8000-00000000abcd";
        draft.kind = ItemKind::note;
        draft.title = "Catatan pulihan";
        draft.bodyMd = "isi yang diketik";
        {
            // The folders on disk take no draft.
            std::vector<DraftFolder> onDisk = f.draftFolders();
            // Drops the runtime folder, the last in the list, from those that will refuse. It is
            // then the only one that can take the draft, hence the result untilLogout.
            onDisk.pop_back();
            const RefusingDraftFolders refusing(onDisk);
            // Were the folders still writable, the draft would land on disk and the move out of
            // the runtime folder would go untested.
            ASSERT_TRUE(refusing.active());
            ASSERT_EQ(EditorDrafts(f.draftFolders(), f.console).keep(draft), TextKeeping::untilLogout);
        }
        {
            const std::unique_ptr<AppStore> start = f.makeStore();
            // Called at the steps of handling a draft. Returning true lets a step go ahead;
            // throwing at the chosen one leaves the folders and the database as a start ended
            // there would.
            start->editorDrafts().setSeam([&](EditorDrafts::Step step, const std::string&) {
                if (step == c.stop) throw Killed();
                return true;
            });
            // The trigger is part of the database file, so dropping it through this store also
            // frees inserts for the next one.
            start->db().execScript("DROP TRIGGER fail_inserts;");
            try {
                start->restoreEditorDrafts();
            } catch (const Killed&) {
            }
        }

        // Has no seam set, so its restore runs to the end from whatever the ended start left.
        const std::unique_ptr<AppStore> next = f.makeStore();
        const std::vector<Item> items =
            next->repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true);
        // None would mean that the draft was lost, two that the next start did not recognize the
        // item already made.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].title, "Catatan pulihan");
        EXPECT_EQ(items[0].bodyMd, "isi yang diketik");
        // Looks through all the draft folders, the runtime one included, so a copy left behind in
        // either place would show.
        EXPECT_TRUE(EditorDrafts(f.draftFolders(), f.console).all().empty());
    }
}
