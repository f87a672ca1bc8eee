#include "editor/blank_canvas_view_model.h"
#include "store/editor_drafts.h"
#include "support/committed_items.h"
#include "support/held_write_lock.h"
#include "support/no_room.h"
#include "support/store_fixture.h"
#include "support/toast_text.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <quillet/item_patch.h>
#include <quillet/outbox_entry.h>
#include <stdexcept>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Every update of a live item's row (not its deletion, nor the note of what it owes the Host PC
// that goes with each change) leaves one line here.
void countItemUpdates(AppStore& store) {
    store.db().execScript("CREATE TABLE test_updates (title TEXT, body TEXT);"
                          "CREATE TRIGGER count_updates AFTER UPDATE ON items WHEN NEW.deleted_at IS NULL AND "
                          "NEW.local_changes_json IS OLD.local_changes_json BEGIN "
                          "INSERT INTO test_updates VALUES (NEW.title, NEW.body_md); END;");
}

std::size_t updates(AppStore& store) { return store.db().query("SELECT title FROM test_updates").size(); }

void failItemUpdates(AppStore& store) {
    store.db().execScript("CREATE TRIGGER fail_updates BEFORE UPDATE ON items BEGIN "
                          "SELECT RAISE(ABORT, 'no updates'); END;");
}

void healItemUpdates(AppStore& store) { store.db().execScript("DROP TRIGGER fail_updates;"); }

Item stored(AppStore& store, const Item& item) {
    return store.repo().getItem(item.id).value();
}

// Another device's version of `item`, as a pull applies it (the reload that follows a sync run is
// the caller's).
void pull(AppStore& store, const Item& item, const std::string& title, const std::string& body,
          std::int64_t seq, const std::string& updatedAt = "2025-01-01T18:00:00.000Z") {
    const nlohmann::json record{
        {"id", item.id}, {"title", title}, {"body_md", body}, {"updated_at", updatedAt}, {"server_seq", seq}};
    store.repo().applyRemoteChanges(
        {{{"table_name", "items"}, {"record_id", item.id}, {"server_seq", seq}, {"record", record}}});
}

// Another device's delete of `item`, as a pull applies it.
void pullDelete(AppStore& store, const Item& item, std::int64_t seq) {
    const nlohmann::json record{{"id", item.id},
                                {"deleted_at", "2025-01-01T18:00:00.000Z"},
                                {"updated_at", "2025-01-01T18:00:00.000Z"},
                                {"server_seq", seq}};
    store.repo().applyRemoteChanges(
        {{{"table_name", "items"}, {"record_id", item.id}, {"server_seq", seq}, {"record", record}}});
}

// The items whose title is `title`.
std::vector<Item> titled(AppStore& store, const std::string& title) {
    std::vector<Item> found;
    for (const Item& item : store.searchRecent("", "all"))
        if (item.title == title) found.push_back(item);
    return found;
}

// The outbox entries of the item's own row, oldest first.
std::vector<OutboxEntry> itemEntries(AppStore& store, const Item& item) {
    std::vector<OutboxEntry> entries;
    for (OutboxEntry& entry : store.repo().fetchOutboxBatch(-1))
        if (entry.tableName == "items" && entry.recordId == item.id) entries.push_back(std::move(entry));
    return entries;
}

// The drafts on disk in the folders the store keeps them in.
std::vector<EditorDraft> keptDrafts(StoreFixture& f) {
    return EditorDrafts(f.draftFolders(), f.console).all();
}

// The one draft file, wherever it went.
QString draftFile(StoreFixture& f) {
    QDirIterator files(f.homePath(), {"*.json"}, QDir::Files, QDirIterator::Subdirectories);
    QString found;
    while (files.hasNext()) {
        const QString file = files.next();
        if (file.contains("/unsaved/")) found = file;
    }
    return found;
}

struct Editor {
    StoreFixture f;
    AppStore& store = f.store();
    Item item;
    std::unique_ptr<BlankCanvasViewModel> vm;

    explicit Editor(const std::string& body = "", ItemKind kind = ItemKind::task,
                    ItemStatus status = ItemStatus::todo, ItemPriority priority = ItemPriority::normal,
                    const std::vector<std::string>& goalIds = {}, bool pinned = false) {
        item = store.repo().createItem("Rapat", "Rapat", kind, status, priority, body, std::nullopt, std::nullopt,
                                       goalIds, {}, std::nullopt, {}, pinned);
        open();
    }
    void open() {
        store.reloadAll();
        vm = std::make_unique<BlankCanvasViewModel>();
        vm->setStore(&store);
        vm->setItemId(QString::fromStdString(item.id));
    }
    void rewrite(const std::string& body) { store.repo().updateItem(item.id, ItemPatch{.bodyMd = body}); }
    // Types a title and body and lets the save pause run out.
    void typeAndPause(const QString& title, const QString& body) {
        vm->setTitleText(title);
        vm->setBodyText(body);
        f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
    }
};

} // namespace

TEST(BlankCanvasViewModel, TakesTheItemFromTheStoreById) {
    Editor e("Hello [[tag:waiting]] [[file:a1|a.txt]]", ItemKind::task, ItemStatus::waiting);
    ASSERT_TRUE(e.vm->loaded());
    EXPECT_EQ(e.vm->titleText(), "Rapat");
    EXPECT_EQ(e.vm->bodyText(), "Hello [[tag:waiting]] [[file:a1|a.txt]]");
    EXPECT_EQ(e.vm->lastInlineTags().status, ItemStatus::waiting);
    EXPECT_EQ(e.vm->lastInlineFileIds(), (std::set<std::string>{"a1"}));
    EXPECT_FALSE(e.vm->hasPendingSave());

    BlankCanvasViewModel missing;
    missing.setStore(&e.store);
    missing.setItemId("no-such-item");
    EXPECT_FALSE(missing.loaded());
    missing.setTitleText("x");
    missing.flushSaveNow(); // nothing to write to, nothing breaks
}

TEST(BlankCanvasViewModel, ExtractsTheIdsOfFileTokensOnly) {
    EXPECT_EQ(BlankCanvasViewModel::extractInlineFileIds(
                  "[[file:a|x.pdf]] text [[tag:pin]] [[file:b|y.png]] [[file:a|x.pdf]] [[file:broken"),
              (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(BlankCanvasViewModel::extractInlineFileIds("").empty());
}

TEST(BlankCanvasViewModel, TypingSavesOnceAPauseAfterTheLastKeystroke) {
    Editor e;
    countItemUpdates(e.store);
    QString body;
    for (int i = 0; i < 30; ++i) { // 3 s of typing, a key every 100 ms
        body += QChar(u'a' + i % 26);
        e.vm->setBodyText(body);
        e.f.scheduler->advance(100);
    }
    EXPECT_EQ(updates(e.store), 0u);
    e.f.scheduler->advance(449);
    EXPECT_EQ(updates(e.store), 0u);
    e.f.scheduler->advance(1);
    EXPECT_EQ(updates(e.store), 1u);
    EXPECT_EQ(stored(e.store, e.item).bodyMd, body.toStdString());
    e.f.scheduler->advance(5000);
    EXPECT_EQ(updates(e.store), 1u);
}

TEST(BlankCanvasViewModel, LeavingEarlyAndTitleReturnWriteAtOnce) {
    struct Case {
        const char* name;
        std::function<void(BlankCanvasViewModel&)> leave;
    };
    const std::vector<Case> cases{
        {"close", [](BlankCanvasViewModel& vm) { vm.disappear(); }},
        {"title return", [](BlankCanvasViewModel& vm) { vm.submitTitle(); }},
    };
    for (const Case& c : cases) {
        Editor e;
        countItemUpdates(e.store);
        e.vm->setTitleText("Rapat pagi");
        e.f.scheduler->advance(200);
        c.leave(*e.vm);
        EXPECT_EQ(updates(e.store), 1u) << c.name;
        EXPECT_EQ(stored(e.store, e.item).title, "Rapat pagi") << c.name;
        EXPECT_FALSE(e.vm->hasPendingSave()) << c.name;
        e.f.scheduler->advance(1000);
        EXPECT_EQ(updates(e.store), 1u) << c.name;
    }
    Editor e;
    e.vm->submitTitle();
    EXPECT_EQ(e.vm->pendingEditorAction(), CanvasEditorAction::focusBody());
}

TEST(BlankCanvasViewModel, ABlankTitleSavesTheStoredTitleAndKeepsTheField) {
    Editor e;
    e.vm->setTitleText("   ");
    e.vm->setBodyText("isi");
    e.vm->flushSaveNow();
    const Item saved = stored(e.store, e.item);
    EXPECT_EQ(saved.title, "Rapat");
    EXPECT_EQ(saved.bodyMd, "isi");
    EXPECT_EQ(e.vm->titleText(), "   ");
}

TEST(BlankCanvasViewModel, DeleteWritesNoUpdateAndKeepsTheUndo) {
    Editor e;
    countItemUpdates(e.store);
    e.vm->setBodyText("typed");
    e.f.scheduler->advance(200);
    e.vm->deleteItem();
    e.vm->disappear();
    e.f.scheduler->advance(1000);
    EXPECT_EQ(updates(e.store), 0u);
    EXPECT_FALSE(e.store.repo().getItem(e.item.id));
    ASSERT_TRUE(e.store.toast());
    EXPECT_TRUE(e.store.toast()->message.startsWith("Deleted: ")) << e.store.toast()->message.toStdString();
    EXPECT_TRUE(e.store.toast()->hasUndo());
}

TEST(BlankCanvasViewModel, AFailedSaveKeepsTheTextPendingForTheNextSave) {
    Editor e;
    failItemUpdates(e.store);
    e.vm->setBodyText("penting sekali");
    e.f.scheduler->advance(550);
    ASSERT_TRUE(e.store.toast());
    EXPECT_EQ(e.store.toast()->message, "Failed to save changes");
    EXPECT_EQ(e.vm->item().bodyMd, "");
    EXPECT_EQ(stored(e.store, e.item).bodyMd, "");

    // Closing retries the same text once storage works again.
    healItemUpdates(e.store);
    e.vm->disappear();
    EXPECT_EQ(stored(e.store, e.item).bodyMd, "penting sekali");
    EXPECT_EQ(e.vm->item().bodyMd, "penting sekali");
}

// Storage refusing every write (a full disk, a lock held past the time-out): the typed text stays,
// shown as not saved; Back does not close over it; whatever comes first once storage works again
// writes it.
TEST(BlankCanvasViewModel, TextStorageRefusesStaysUntilAWriteWorks) {
    struct Case {
        const char* name;
        std::function<void(Editor&)> retry;
    };
    const std::vector<Case> cases{
        {"the next keystroke",
         [](Editor& e) {
             e.vm->setBodyText("penting sekali!");
             e.f.scheduler->advance(550);
         }},
        {"Retry", [](Editor& e) { e.vm->retrySave(); }},
        {"Back", [](Editor& e) { EXPECT_TRUE(e.vm->leave()); }},
        {"another write that works",
         [](Editor& e) {
             e.store.createGoal("Lari", {});
             e.f.scheduler->advance(0);
         }},
    };
    for (const Case& c : cases) {
        Editor e;
        failItemUpdates(e.store);
        e.vm->setBodyText("penting sekali");
        e.f.scheduler->advance(550);
        EXPECT_TRUE(e.vm->saveFailed()) << c.name;
        ASSERT_TRUE(e.store.toast()) << c.name;
        EXPECT_EQ(e.store.toast()->message, "Failed to save changes") << c.name;
        EXPECT_FALSE(e.vm->leave()) << c.name;
        EXPECT_EQ(e.vm->bodyText(), "penting sekali") << c.name;
        EXPECT_EQ(stored(e.store, e.item).bodyMd, "") << c.name;

        healItemUpdates(e.store);
        c.retry(e);
        EXPECT_TRUE(stored(e.store, e.item).bodyMd.starts_with("penting sekali")) << c.name;
        EXPECT_FALSE(e.vm->saveFailed()) << c.name;
        EXPECT_FALSE(e.vm->holdsUnsavedText()) << c.name;
    }
}

// Quitting while storage refuses: the text goes into a draft (the spare folder when the app
// folder takes none) that the next start writes into the item, keeping a version stored
// meanwhile as a conflict copy.
TEST(BlankCanvasViewModel, QuittingWhileStorageRefusesKeepsADraftTheNextStartWrites) {
    struct Case {
        const char* name;
        bool appFolderRefuses;
        bool changedMeanwhile;
        bool deletedMeanwhile = false;
    };
    for (const Case& c :
         {Case{"untouched", false, false}, Case{"app folder refuses the draft", true, false},
          Case{"changed meanwhile", false, true}, Case{"deleted meanwhile", false, false, true}}) {
        Editor e;
        if (c.appFolderRefuses) {
            QFile blocker(e.f.appFolder() + "/unsaved");
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)) << c.name;
        }
        failItemUpdates(e.store);
        e.vm->setTitleText("Rapat pagi");
        e.vm->setBodyText("draf");
        e.store.saveOpenEditors();
        EXPECT_EQ(stored(e.store, e.item).bodyMd, "") << c.name;
        e.vm.reset();
        // Only the user reads what they typed.
        const QString folder = c.appFolderRefuses ? e.f.homePath() : e.f.appFolder() + "/unsaved";
        QDirIterator drafts(folder, {"*.json"}, QDir::Files, QDirIterator::Subdirectories);
        ASSERT_TRUE(drafts.hasNext()) << c.name;
        constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                QFileDevice::WriteOther;
        EXPECT_FALSE(QFileInfo(drafts.next()).permissions() & others) << c.name;

        healItemUpdates(e.store);
        if (c.changedMeanwhile) {
            e.f.setNow(StoreFixture::defaultNow + 60);
            e.rewrite("dari laptop");
        }
        if (c.deletedMeanwhile) pullDelete(e.store, e.item, 7);
        const std::unique_ptr<AppStore> next = e.f.makeStore();
        const Item restored = next->repo().getItem(e.item.id).value();
        EXPECT_EQ(restored.title, "Rapat pagi") << c.name;
        EXPECT_EQ(restored.bodyMd, "draf") << c.name;
        ASSERT_TRUE(next->toast()) << c.name;
        EXPECT_EQ(next->toast()->message, "Unsaved changes restored") << c.name;
        const std::vector<Item> copies = titled(*next, "Rapat (conflict)");
        ASSERT_EQ(copies.size(), c.changedMeanwhile ? 1u : 0u) << c.name;
        if (c.changedMeanwhile) {
            EXPECT_EQ(copies[0].bodyMd, "dari laptop") << c.name;
        }

        // The same item, not another one.
        EXPECT_EQ(titled(*next, "Rapat pagi").size(), 1u) << c.name;

        // Written once: the start after does nothing.
        EXPECT_FALSE(e.f.makeStore()->toast()) << c.name;
    }
}

// A draft still waits (storage refused it at this start too) when its item is opened: the editor
// carries on from it, and writes it with what is typed next once storage takes it; no later start
// writes the older draft over that.
TEST(BlankCanvasViewModel, AnEditorOpenedOnAWaitingDraftCarriesOnFromIt) {
    Editor e;
    failItemUpdates(e.store);
    e.vm->setTitleText("Rapat pagi");
    e.vm->setBodyText("draf");
    e.store.saveOpenEditors();
    e.vm.reset();

    const std::unique_ptr<AppStore> next = e.f.makeStore();
    EXPECT_EQ(stored(*next, e.item).bodyMd, "");
    BlankCanvasViewModel vm;
    vm.setStore(next.get());
    vm.setItemId(QString::fromStdString(e.item.id));
    EXPECT_EQ(vm.titleText(), "Rapat pagi");
    EXPECT_EQ(vm.bodyText(), "draf");
    EXPECT_TRUE(vm.saveFailed());

    vm.setBodyText("draf lagi");
    healItemUpdates(*next);
    vm.retrySave();
    EXPECT_FALSE(vm.saveFailed());
    EXPECT_EQ(stored(*next, e.item).bodyMd, "draf lagi");
    next->reloadAll();
    EXPECT_EQ(vm.bodyText(), "draf lagi");
    EXPECT_EQ(stored(*next, e.item).bodyMd, "draf lagi");

    const std::unique_ptr<AppStore> later = e.f.makeStore();
    EXPECT_FALSE(later->toast());
    EXPECT_EQ(stored(*later, e.item).bodyMd, "draf lagi");
    EXPECT_TRUE(titled(*later, "Rapat (conflict)").empty());
}

// A start keeps the version stored meanwhile as a copy and writes the draft as one step: a start
// whose write is refused, or that is killed before it notes the copy in the draft file, leaves
// neither, and the start that writes the draft keeps that version once.
TEST(BlankCanvasViewModel, ADraftKeepsAVersionStoredMeanwhileOnce) {
    Editor e;
    failItemUpdates(e.store);
    e.vm->setBodyText("draf");
    e.store.saveOpenEditors();
    e.vm.reset();
    healItemUpdates(e.store);
    e.f.setNow(StoreFixture::defaultNow + 60);
    e.rewrite("dari laptop");
    const QString file = draftFile(e.f);
    ASSERT_FALSE(file.isEmpty());
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray left = original.readAll();
    original.close();
    failItemUpdates(e.store); // copies are new rows; the draft's write is refused

    for (int start = 0; start < 2; ++start) {
        const std::unique_ptr<AppStore> refused = e.f.makeStore();
        EXPECT_EQ(stored(*refused, e.item).bodyMd, "dari laptop") << start;
        EXPECT_TRUE(titled(*refused, "Rapat (conflict)").empty()) << start;
        EXPECT_NE(refused->toast().value_or(ToastBannerState{}).message,
                  "Edited on another device · both versions kept")
            << start;
        // Killed before anything after the database: the draft file is as the editor left it.
        QFile again(file);
        ASSERT_TRUE(again.open(QIODevice::WriteOnly)) << start;
        again.write(left);
    }
    healItemUpdates(e.store);
    const std::unique_ptr<AppStore> written = e.f.makeStore();
    EXPECT_EQ(stored(*written, e.item).bodyMd, "draf");
    const std::vector<Item> copies = titled(*written, "Rapat (conflict)");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].bodyMd, "dari laptop");
    EXPECT_TRUE(keptDrafts(e.f).empty());
}

// A refused save leaves a draft; the save that stores its text, with what was typed since, outlives
// it. A start that ends after that save and before the draft goes finds the text stored: it
// neither puts the draft's older text back nor keeps the stored text as another device's. A draft
// that cannot be brought up to date before that save (no room) is set aside for it: a start then
// keeps its older text at most beside the save, never over it; and when the save is refused too,
// the draft is back, so a kill at any step still leaves its text to the next start.
TEST(BlankCanvasViewModel, ADraftNeverPutsBackOlderTextThanASaveAfterIt) {
    struct Killed {}; // no std::exception: nothing on the way catches it
    struct Case {
        const char* name;
        bool draftRefused;
        const char* typedSince; // the body saved; the draft holds "draf"
        bool saveRefused;
        std::optional<EditorDrafts::Step> killedAt;
        std::string nextBody; // the item's at the next start
        std::string copyBody; // empty: no copy of the older draft
        QString nextToast;
    };
    const std::vector<Case> cases{
        {"draft written, save stored, killed before the draft goes", false, "draf lagi", false,
         EditorDrafts::Step::removing, "draf lagi", "", ""},
        {"draft refused, save stored, killed before the draft goes", true, "draf lagi", false,
         EditorDrafts::Step::removing, "draf lagi", "draf", "Edited on another device · both versions kept"},
        {"draft refused, its own text stored, killed before the draft goes", true, "draf", false,
         EditorDrafts::Step::removing, "draf", "", ""},
        {"draft refused, save refused, killed before the draft is put back", true, "draf lagi", true,
         EditorDrafts::Step::puttingBack, "draf", "", "Unsaved changes restored"},
        {"draft refused, save refused, killed later", true, "draf lagi", true, std::nullopt, "draf", "",
         "Unsaved changes restored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        failItemUpdates(e.store);
        e.typeAndPause("Rapat pagi", "draf");
        ASSERT_TRUE(e.vm->saveFailed());
        ASSERT_EQ(keptDrafts(e.f).size(), 1u);
        if (!c.saveRefused) healItemUpdates(e.store);
        e.store.editorDrafts().setSeam([&](EditorDrafts::Step step, const std::string& itemId) {
            if (step == EditorDrafts::Step::writing) return !c.draftRefused;
            // Killed once the save is stored or refused, before the draft goes or is back.
            if (step == c.killedAt && itemId == e.item.id &&
                (c.saveRefused || stored(e.store, e.item).bodyMd == c.typedSince))
                throw Killed();
            return true;
        });
        e.vm->setBodyText(c.typedSince);
        bool killed = false;
        try {
            e.vm->retrySave();
        } catch (const Killed&) {
            killed = true;
        }
        EXPECT_EQ(killed, c.killedAt.has_value());
        ASSERT_EQ(stored(e.store, e.item).bodyMd, c.saveRefused ? "" : c.typedSince);
        if (!c.killedAt) {
            EXPECT_TRUE(e.vm->keptNowhere());
        }
        e.vm.reset();
        if (c.saveRefused) healItemUpdates(e.store);

        const std::unique_ptr<AppStore> next = e.f.makeStore();
        const Item now = stored(*next, e.item);
        EXPECT_EQ(now.title, "Rapat pagi");
        EXPECT_EQ(now.bodyMd, c.nextBody);
        const std::vector<Item> copies = titled(*next, "Rapat pagi (conflict)");
        EXPECT_EQ(copies.size(), c.copyBody.empty() ? 0u : 1u);
        for (const Item& copy : copies)
            EXPECT_EQ(copy.bodyMd, c.copyBody);
        EXPECT_TRUE(titled(*next, "Rapat (conflict)").empty());
        EXPECT_EQ(toastText(*next), c.nextToast);
        EXPECT_TRUE(keptDrafts(e.f).empty());
        // Settled once: the start after finds nothing to do.
        EXPECT_FALSE(e.f.makeStore()->toast());
        EXPECT_EQ(titled(*next, "Rapat pagi (conflict)").size(), copies.size());
    }
}

// A start finds a draft set aside over a later save and cannot keep it beside that save yet (storage
// refuses): the draft waits. An editor opened on the item shows the save, not the draft, and keeps
// no draft of its own over it (its text is shown as kept nowhere); once storage works the draft's
// text is kept beside the save and the editor's text is written.
TEST(BlankCanvasViewModel, ADraftSetAsideThatAStartCannotKeepYetWaitsUntouched) {
    struct Killed {};
    Editor e;
    failItemUpdates(e.store);
    e.typeAndPause("Rapat pagi", "draf");
    healItemUpdates(e.store);
    e.store.editorDrafts().setSeam([&](EditorDrafts::Step step, const std::string&) {
        if (step == EditorDrafts::Step::removing) throw Killed();
        return step != EditorDrafts::Step::writing;
    });
    e.vm->setBodyText("draf lagi");
    EXPECT_THROW(e.vm->retrySave(), Killed);
    e.vm.reset();
    failItemUpdates(e.store);
    e.store.db().execScript("CREATE TRIGGER fail_inserts BEFORE INSERT ON items BEGIN "
                            "SELECT RAISE(ABORT, 'no inserts'); END;");

    const std::unique_ptr<AppStore> next = e.f.makeStore();
    BlankCanvasViewModel vm;
    vm.setStore(next.get());
    vm.setItemId(QString::fromStdString(e.item.id));
    EXPECT_EQ(vm.bodyText(), "draf lagi");
    EXPECT_FALSE(vm.saveFailed());
    vm.setBodyText("draf lagi!");
    e.f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
    EXPECT_TRUE(vm.saveFailed());
    EXPECT_TRUE(vm.keptNowhere());
    std::vector<EditorDraft> drafts = keptDrafts(e.f);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].bodyMd, "draf");
    EXPECT_TRUE(drafts[0].aside);

    healItemUpdates(*next);
    next->db().execScript("DROP TRIGGER fail_inserts;");
    next->reloadAll();
    e.f.scheduler->advance(0);
    EXPECT_EQ(stored(*next, e.item).bodyMd, "draf lagi!");
    const std::vector<Item> copies = titled(*next, "Rapat pagi (conflict)");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].bodyMd, "draf");
    EXPECT_FALSE(vm.saveFailed());
    EXPECT_FALSE(vm.keptNowhere());
    EXPECT_TRUE(keptDrafts(e.f).empty());
}

// While storage refuses every write the typed text is on disk too, not only in memory: kept at
// the first refused write, brought up to date on every save pause after, gone once a write works.
TEST(BlankCanvasViewModel, TextStorageRefusesIsKeptOnDiskUntilAWriteWorks) {
    Editor e;
    HeldWriteLock lock(e.store);
    e.typeAndPause("Rapat pagi", "draf");
    ASSERT_TRUE(e.vm->saveFailed());
    std::vector<EditorDraft> drafts = keptDrafts(e.f);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].itemId, e.item.id);
    EXPECT_EQ(drafts[0].title, "Rapat pagi");
    EXPECT_EQ(drafts[0].bodyMd, "draf");
    EXPECT_EQ(drafts[0].seenBodyMd, "");

    e.vm->setBodyText("draf lagi");
    e.f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
    drafts = keptDrafts(e.f);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].bodyMd, "draf lagi");

    lock.release();
    e.vm->setBodyText("draf lagi!");
    e.f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
    EXPECT_FALSE(e.vm->saveFailed());
    EXPECT_EQ(stored(e.store, e.item).bodyMd, "draf lagi!");
    EXPECT_TRUE(keptDrafts(e.f).empty());
    EXPECT_FALSE(e.f.makeStore()->toast());
}

// The app is killed (out of memory, a crash, the power) while storage refuses: the next start
// finds the text typed up to the last save pause and writes it.
TEST(BlankCanvasViewModel, TextStorageRefusesOutlivesAKill) {
    Editor e;
    {
        HeldWriteLock lock(e.store);
        e.typeAndPause("Rapat pagi", "draf");
        ASSERT_TRUE(e.vm->saveFailed());
        // No quit: the editor is simply never heard from again.
    }
    const std::unique_ptr<AppStore> next = e.f.makeStore();
    const Item restored = stored(*next, e.item);
    EXPECT_EQ(restored.title, "Rapat pagi");
    EXPECT_EQ(restored.bodyMd, "draf");
    ASSERT_TRUE(next->toast());
    EXPECT_EQ(next->toast()->message, "Unsaved changes restored");
    EXPECT_TRUE(keptDrafts(e.f).empty());
}

// Storage refuses the typed text and no draft folder takes it either (full disks): the editor says
// the text is only in this window, until a save or a draft works. With only the runtime folder
// taking the draft it says the text lasts until the logout; with a draft on disk (the app folder's
// or the spare one) it says what it always said.
TEST(BlankCanvasViewModel, TheBannerSaysWhereTheTextIsKept) {
    struct Case {
        const char* name;
        NoRoom::Kind kind;
        TextKeeping kept;
        const char* says;
    };
    for (const Case& c :
         {Case{"full disks", NoRoom::Kind::fullDisk, TextKeeping::nowhere, "only in this window"},
          Case{"database held, no draft folder", NoRoom::Kind::heldAndNoDraftFolder, TextKeeping::nowhere,
               "only in this window"},
          Case{"database held, only the runtime folder", NoRoom::Kind::heldAndOnlyTheRuntimeFolder,
               TextKeeping::untilLogout, "in memory only, until you log out"},
          Case{"database held, no app draft folder", NoRoom::Kind::heldAndNoAppDraftFolder, TextKeeping::onDisk,
               "Your text stays here"},
          Case{"database held, draft kept", NoRoom::Kind::heldOnly, TextKeeping::onDisk, "Your text stays here"}}) {
        SCOPED_TRACE(c.name);
        Editor e;
        NoRoom none(c.kind, e.store);
        ASSERT_TRUE(none.active());
        e.typeAndPause("Rapat pagi", "draf");
        EXPECT_TRUE(e.vm->saveFailed());
        EXPECT_EQ(e.vm->keptNowhere(), c.kept == TextKeeping::nowhere);
        EXPECT_EQ(e.vm->keptUntilLogout(), c.kept == TextKeeping::untilLogout);
        EXPECT_EQ(e.store.quitGuard().textKeptNowhere(), c.kept == TextKeeping::nowhere);
        EXPECT_EQ(e.store.quitGuard().textNotOnDisk(), c.kept != TextKeeping::onDisk);
        EXPECT_TRUE(e.vm->saveFailedMessage().contains(c.says)) << e.vm->saveFailedMessage().toStdString();
        EXPECT_EQ(e.vm->bodyText(), "draf");
        EXPECT_EQ(keptDrafts(e.f).size(), c.kept == TextKeeping::nowhere ? 0u : 1u);

        none.room();
        e.vm->setBodyText("draf!");
        e.f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
        EXPECT_EQ(stored(e.store, e.item).bodyMd, "draf!");
        EXPECT_FALSE(e.vm->saveFailed());
        EXPECT_FALSE(e.vm->keptNowhere());
        EXPECT_FALSE(e.vm->keptUntilLogout());
        EXPECT_FALSE(e.store.quitGuard().textNotOnDisk());
        EXPECT_TRUE(keptDrafts(e.f).empty());
    }
}

// Text typed while the app folder's disk is full comes back after a logout (the runtime folder
// emptied) once there is room, as the spare folder on disk took it. Only in the runtime folder, it
// comes back at a start before the logout, and not after one, as the editor said.
TEST(BlankCanvasViewModel, TextTheAppFolderCannotKeepComesBackAfterALogoutFromDisk) {
    struct Case {
        const char* name;
        NoRoom::Kind kind;
        bool logout;
        std::string nextBody;
    };
    for (const Case& c : {Case{"spare folder, logout", NoRoom::Kind::heldAndNoAppDraftFolder, true, "draf"},
                          Case{"runtime folder only, no logout", NoRoom::Kind::heldAndOnlyTheRuntimeFolder, false,
                               "draf"},
                          Case{"runtime folder only, logout", NoRoom::Kind::heldAndOnlyTheRuntimeFolder, true, ""}}) {
        SCOPED_TRACE(c.name);
        Editor e;
        {
            NoRoom none(c.kind, e.store);
            ASSERT_TRUE(none.active());
            e.typeAndPause("Rapat pagi", "draf");
            ASSERT_TRUE(e.vm->saveFailed());
            e.vm.reset(); // killed, or quit anyway
        }
        if (c.logout) {
            ASSERT_TRUE(QDir(e.f.homePath() + "/runtime/quillet").removeRecursively());
        }

        const std::unique_ptr<AppStore> next = e.f.makeStore();
        EXPECT_EQ(stored(*next, e.item).bodyMd, c.nextBody);
        EXPECT_EQ(toastText(*next), c.nextBody.empty() ? "" : "Unsaved changes restored");
        EXPECT_TRUE(keptDrafts(e.f).empty());
    }
}

// A quit asked for right after typing, with no room on disk: the quit first tries to store the
// text, then to keep a draft; both refused (or the draft only in the runtime folder, which the
// logout empties), it is held, says why, and the text stays in the editor. Asked again, the quit
// goes, with one console line for the text it leaves. Staying instead calls the quit off: the next
// one is held again.
TEST(BlankCanvasViewModel, AQuitOverTextNotOnDiskIsHeldOnce) {
    struct Case {
        NoRoom::Kind kind;
        TextKeeping kept;
        const char* says;
        const char* logged;
    };
    for (const Case& c : {Case{NoRoom::Kind::fullDisk, TextKeeping::nowhere, "only in this window", "it is lost"},
                          Case{NoRoom::Kind::heldAndNoDraftFolder, TextKeeping::nowhere, "only in this window",
                               "it is lost"},
                          Case{NoRoom::Kind::heldAndOnlyTheRuntimeFolder, TextKeeping::untilLogout,
                               "in memory only, until you log out", "it is lost at logout"}}) {
        for (const bool stay : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << (stay ? ", stays" : ", quits again"));
            Editor e;
            QuitGuard& guard = e.store.quitGuard();
            NoRoom none(c.kind, e.store);
            ASSERT_TRUE(none.active());
            e.vm->setTitleText("Rapat pagi");
            e.vm->setBodyText("draf"); // the quit comes before the save pause
            QSignalSpy resumed(&guard, &QuitGuard::quitResumed);

            EXPECT_FALSE(guard.requestQuit());
            EXPECT_TRUE(guard.held());
            EXPECT_TRUE(guard.heldMessage().contains(c.says)) << guard.heldMessage().toStdString();
            EXPECT_TRUE(e.vm->saveFailed());
            EXPECT_EQ(e.vm->keptNowhere(), c.kept == TextKeeping::nowhere);
            EXPECT_EQ(e.vm->keptUntilLogout(), c.kept == TextKeeping::untilLogout);
            EXPECT_EQ(e.vm->bodyText(), "draf");
            EXPECT_EQ(toastText(e.store), "Failed to save changes");
            EXPECT_TRUE(e.f.console->linesStartingWith("[Quillet quit error]").isEmpty());

            if (stay) {
                guard.stay();
                EXPECT_FALSE(guard.held());
                EXPECT_FALSE(guard.requestQuit());
                EXPECT_TRUE(guard.held());
            }
            EXPECT_TRUE(guard.requestQuit());
            EXPECT_FALSE(guard.held());
            EXPECT_EQ(resumed.count(), 0);
            const QStringList lines = e.f.console->linesStartingWith("[Quillet quit error]");
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].endsWith(c.logged)) << lines[0].toStdString();
        }
    }
}

// Room comes back while a quit is held: the first save or draft that works lets the quit go on by
// itself, once. Room back before the quit: the quit's own try stores the text and nothing is held.
TEST(BlankCanvasViewModel, RoomComingBackLetsAHeldQuitGoOn) {
    struct Case {
        const char* name;
        NoRoom::Kind kind;
        std::function<void(Editor&, NoRoom&)> roomBack;
        std::string storedBody;
        std::size_t drafts;
    };
    const std::vector<Case> cases{
        {"the next save pause saves", NoRoom::Kind::heldAndNoDraftFolder,
         [](Editor& e, NoRoom& none) {
             none.room();
             e.vm->setBodyText("draf!");
             e.f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
         },
         "draf!", 0},
        {"the next save pause keeps a draft", NoRoom::Kind::heldAndNoDraftFolder,
         [](Editor& e, NoRoom& none) {
             none.roomForDrafts();
             e.vm->setBodyText("draf!");
             e.f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
         },
         "", 1},
        {"Retry saves", NoRoom::Kind::fullDisk,
         [](Editor& e, NoRoom& none) {
             none.room();
             e.vm->retrySave();
         },
         "draf", 0},
        {"another write works", NoRoom::Kind::fullDisk,
         [](Editor& e, NoRoom& none) {
             none.room();
             e.store.createGoal("Lari", {});
             e.f.scheduler->advance(0);
         },
         "draf", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        QuitGuard& guard = e.store.quitGuard();
        QSignalSpy resumed(&guard, &QuitGuard::quitResumed);
        NoRoom none(c.kind, e.store);
        ASSERT_TRUE(none.active());
        e.typeAndPause("Rapat", "draf");
        ASSERT_FALSE(guard.requestQuit());

        c.roomBack(e, none);
        EXPECT_EQ(resumed.count(), 1);
        EXPECT_FALSE(guard.held());
        EXPECT_FALSE(e.vm->keptNowhere());
        EXPECT_EQ(stored(e.store, e.item).bodyMd, c.storedBody);
        EXPECT_EQ(keptDrafts(e.f).size(), c.drafts);
        none.room();
        EXPECT_TRUE(guard.requestQuit());
        EXPECT_EQ(resumed.count(), 1);
        EXPECT_TRUE(e.f.console->linesStartingWith("[Quillet quit error]").isEmpty());
    }

    Editor e;
    {
        NoRoom none(NoRoom::Kind::fullDisk, e.store);
        ASSERT_TRUE(none.active());
        e.typeAndPause("Rapat", "draf");
        ASSERT_TRUE(e.vm->keptNowhere());
    }
    EXPECT_TRUE(e.store.quitGuard().requestQuit());
    EXPECT_FALSE(e.store.quitGuard().held());
    EXPECT_EQ(stored(e.store, e.item).bodyMd, "draf");
}

// Logout or shutdown waits for nobody: one more try, one console line for the text still kept
// nowhere or only in memory, and no quit is held from then on.
TEST(BlankCanvasViewModel, AnEndWithoutUserIsNeverHeld) {
    struct Case {
        NoRoom::Kind kind;
        TextKeeping kept;
        const char* logged;
    };
    for (const Case& c : {Case{NoRoom::Kind::fullDisk, TextKeeping::nowhere, "; it is lost"},
                          Case{NoRoom::Kind::heldAndOnlyTheRuntimeFolder, TextKeeping::untilLogout,
                               "; it is lost at logout"}}) {
        SCOPED_TRACE(int(c.kind));
        Editor e;
        NoRoom none(c.kind, e.store);
        ASSERT_TRUE(none.active());
        e.vm->setBodyText("draf");
        QuitGuard& guard = e.store.quitGuard();
        guard.endWithoutUser();
        EXPECT_EQ(e.vm->keptNowhere(), c.kept == TextKeeping::nowhere);
        EXPECT_EQ(e.vm->keptUntilLogout(), c.kept == TextKeeping::untilLogout);
        EXPECT_FALSE(guard.held());
        EXPECT_TRUE(guard.requestQuit());
        EXPECT_FALSE(guard.held());
        const QStringList lines = e.f.console->linesStartingWith("[Quillet quit error]");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(c.logged)) << lines[0].toStdString();
    }
}

// A draft kept while its editor is open is that editor's: a reload of the same run never writes
// it, however storage comes back.
TEST(BlankCanvasViewModel, ADraftOfAnOpenEditorIsNotRestoredUnderIt) {
    Editor e;
    failItemUpdates(e.store);
    e.vm->setBodyText("draf");
    e.f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
    ASSERT_EQ(keptDrafts(e.f).size(), 1u);
    e.vm->setBodyText("dr");
    healItemUpdates(e.store);
    e.store.reloadAll();
    e.f.scheduler->advance(0);
    EXPECT_EQ(stored(e.store, e.item).bodyMd, "dr");
    EXPECT_EQ(e.vm->bodyText(), "dr");
    EXPECT_FALSE(e.store.toast() && e.store.toast()->message == "Unsaved changes restored");
    EXPECT_TRUE(keptDrafts(e.f).empty());
}

// A sync pulls another device's version of the open item. With nothing typed unsaved the editor
// takes it; over unsaved text it keeps it as a conflict copy and writes the typed text resting on
// the version it showed, also when the pull landed after the reload and before the save.
TEST(BlankCanvasViewModel, APulledVersionOfTheOpenItemIsTakenOrKeptBesideTheTypedText) {
    struct Case {
        const char* name;
        const char* typed; // none: nothing typed
        bool reloadAfterPull;
    };
    for (const Case& c :
         {Case{"nothing typed", nullptr, true}, Case{"typed, reloaded", "ketikan sendiri", true},
          Case{"typed, saved before the reload", "ketikan sendiri", false}}) {
        StoreFixture f;
        AppStore& store = f.store();
        const Item item = store.repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo,
                                                  ItemPriority::normal, "awal");
        store.db().execute("UPDATE items SET server_seq = 5 WHERE id = ?", {item.id});
        store.reloadAll();
        BlankCanvasViewModel vm;
        vm.setStore(&store);
        vm.setItemId(QString::fromStdString(item.id));
        QSignalSpy taken(&vm, &BlankCanvasViewModel::storedTextTaken);
        if (c.typed) vm.setBodyText(c.typed);

        pull(store, item, "Rapat (laptop)", "dari laptop", 9);
        if (c.reloadAfterPull) store.reloadAll();
        f.scheduler->advance(550);

        const Item now = stored(store, item);
        const std::vector<Item> copies = titled(store, "Rapat (laptop) (conflict)");
        if (!c.typed) {
            EXPECT_EQ(vm.titleText(), "Rapat (laptop)") << c.name;
            EXPECT_EQ(vm.bodyText(), "dari laptop") << c.name;
            EXPECT_EQ(taken.count(), 1) << c.name;
            EXPECT_EQ(vm.baseServerSeq(), 9) << c.name;
            EXPECT_TRUE(copies.empty()) << c.name;
            EXPECT_EQ(now.bodyMd, "dari laptop") << c.name;
            continue;
        }
        EXPECT_EQ(vm.bodyText(), c.typed) << c.name;
        EXPECT_EQ(taken.count(), 0) << c.name;
        EXPECT_EQ(now.bodyMd, c.typed) << c.name;
        ASSERT_EQ(copies.size(), 1u) << c.name;
        EXPECT_EQ(copies[0].bodyMd, "dari laptop") << c.name;
        ASSERT_TRUE(store.toast()) << c.name;
        EXPECT_EQ(store.toast()->message, "Edited on another device · both versions kept") << c.name;
        // The Host PC gets the typed text as a change of version 5, the one the editor showed.
        const std::vector<OutboxEntry> entries = itemEntries(store, item);
        ASSERT_FALSE(entries.empty()) << c.name;
        EXPECT_EQ(entries.back().baseServerSeq, 5) << c.name;
        EXPECT_EQ(entries.back().payload.value("body_md", ""), c.typed) << c.name;
    }
}

// Another device's version comes while a draft holds text storage refused: the editor keeps that
// version as a copy and then writes the typed text over it. The draft names the copy before the copy
// is stored, so a start that ends at any step, and the start after it, keep that version once;
// also when that start cannot store the draft and the editor opened on it writes it.
TEST(BlankCanvasViewModel, AVersionKeptBesideADraftIsKeptOnceWhateverStepAStartEndsAt) {
    struct Killed {}; // no std::exception: nothing on the way catches it
    const std::string copyTitle = "Rapat (laptop) (conflict)";
    struct Case {
        const char* name;
        std::function<bool(EditorDrafts::Step, AppStore&, const Item&)> killedAt;
        bool nextStartRefused = false;
    };
    // The store's own connection sees its open transaction; another one only what is committed.
    const auto copyInTransaction = [](EditorDrafts::Step step, AppStore& store, const Item&) {
        return step == EditorDrafts::Step::writing && committedLiveItems(store) == 1 &&
               store.repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true).size() ==
                   2;
    };
    const auto copyStored = [](EditorDrafts::Step step, AppStore& store, const Item& item) {
        return step == EditorDrafts::Step::writing && committedLiveItems(store) == 2 &&
               stored(store, item).bodyMd != "draf";
    };
    const std::vector<Case> cases{
        {"not killed", nullptr},
        {"killed in the copy's transaction", copyInTransaction},
        {"killed once the copy is stored, before the draft takes the text over it", copyStored},
        {"killed once the text is stored, before the draft goes",
         [](EditorDrafts::Step step, AppStore& store, const Item& item) {
             return step == EditorDrafts::Step::removing && stored(store, item).bodyMd == "draf";
         }},
        {"killed once the copy is stored; the next start refused, the editor opened on the draft", copyStored,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        failItemUpdates(e.store);
        e.typeAndPause("Rapat pagi", "draf");
        ASSERT_EQ(keptDrafts(e.f).size(), 1u);
        healItemUpdates(e.store);
        pull(e.store, e.item, "Rapat (laptop)", "dari laptop", 9);
        e.store.editorDrafts().setSeam([&](EditorDrafts::Step step, const std::string&) {
            if (c.killedAt && c.killedAt(step, e.store, e.item)) throw Killed();
            return true;
        });
        bool killed = false;
        try {
            e.vm->retrySave();
        } catch (const Killed&) {
            killed = true;
        }
        EXPECT_EQ(killed, bool(c.killedAt));
        e.vm.reset();

        std::unique_ptr<AppStore> next;
        if (c.nextStartRefused) {
            failItemUpdates(e.store);
            next = e.f.makeStore();
            ASSERT_EQ(stored(*next, e.item).bodyMd, "dari laptop");
            BlankCanvasViewModel vm;
            vm.setStore(next.get());
            vm.setItemId(QString::fromStdString(e.item.id));
            ASSERT_EQ(vm.bodyText(), "draf");
            healItemUpdates(*next);
            vm.retrySave();
            EXPECT_FALSE(vm.saveFailed());
        } else {
            next = e.f.makeStore();
        }
        const Item now = stored(*next, e.item);
        EXPECT_EQ(now.title, "Rapat pagi");
        EXPECT_EQ(now.bodyMd, "draf");
        const std::vector<Item> copies = titled(*next, copyTitle);
        EXPECT_EQ(copies.size(), 1u);
        for (const Item& copy : copies)
            EXPECT_EQ(copy.bodyMd, "dari laptop");
        EXPECT_TRUE(keptDrafts(e.f).empty());
        e.f.makeStore();
        EXPECT_EQ(titled(*next, copyTitle).size(), 1u);
    }
}

// Another device deletes the open item while text typed here is not stored yet: the text is kept
// in the item, which lives again, and the Host PC gets the undelete with the text.
TEST(BlankCanvasViewModel, ADeletePulledUnderUnsavedTextKeepsTheText) {
    for (const bool reloadAfterPull : {true, false}) {
        Editor e("awal");
        e.vm->setBodyText("ketikan sendiri");
        pullDelete(e.store, e.item, 7);
        ASSERT_FALSE(e.store.repo().getItem(e.item.id));
        if (reloadAfterPull) e.store.reloadAll();
        e.vm->disappear();

        const std::optional<Item> now = e.store.repo().getItem(e.item.id);
        ASSERT_TRUE(now) << reloadAfterPull;
        EXPECT_EQ(now->bodyMd, "ketikan sendiri") << reloadAfterPull;
        EXPECT_FALSE(e.vm->saveFailed()) << reloadAfterPull;
        ASSERT_TRUE(e.store.toast()) << reloadAfterPull;
        EXPECT_EQ(e.store.toast()->message, "Deleted on another device · your text kept") << reloadAfterPull;
        const std::vector<OutboxEntry> entries = itemEntries(e.store, e.item);
        ASSERT_GE(entries.size(), 2u) << reloadAfterPull;
        EXPECT_TRUE(entries[entries.size() - 2].payload.at("deleted_at").is_null()) << reloadAfterPull;
        EXPECT_EQ(entries.back().payload.value("body_md", ""), "ketikan sendiri") << reloadAfterPull;
    }
}

// An echo of the editor's own earlier push (a pull that brings back an older text it wrote, at the
// time it wrote it) is no other device's version: the editor keeps its newer text and writes it
// again, with no copy. Another device going back to that same text is a new version, which the
// editor, holding nothing unsaved, shows.
TEST(BlankCanvasViewModel, AnEchoOfItsOwnEarlierTextIsNoConflict) {
    for (const bool echo : {true, false}) {
        SCOPED_TRACE(echo ? "echo" : "another device");
        Editor e;
        e.vm->setBodyText("satu");
        e.vm->flushSaveNow();
        const Item first = stored(e.store, e.item);
        e.f.setNow(StoreFixture::defaultNow + 60);
        e.vm->setBodyText("satu dua");
        e.vm->flushSaveNow();

        pull(e.store, e.item, first.title, "satu", 3, echo ? first.updatedAt : "2025-01-01T18:00:00.000Z");
        e.store.reloadAll();
        e.f.scheduler->advance(550);
        const std::string expected = echo ? "satu dua" : "satu";
        EXPECT_EQ(e.vm->bodyText().toStdString(), expected);
        EXPECT_EQ(stored(e.store, e.item).bodyMd, expected);
        EXPECT_TRUE(titled(e.store, "Rapat (conflict)").empty());
    }
}

TEST(BlankCanvasViewModel, AFailedReconciliationWriteIsRetriedByTheNextChange) {
    Editor e("[[tag:urgent]]", ItemKind::task, ItemStatus::todo, ItemPriority::urgent);
    failItemUpdates(e.store);
    e.vm->setBodyText("");
    EXPECT_EQ(e.store.toast()->message, "Failed to save changes");
    EXPECT_EQ(e.vm->lastInlineTags().priority, ItemPriority::urgent);
    EXPECT_EQ(e.vm->item().priority, ItemPriority::urgent); // re-read: stored value back

    healItemUpdates(e.store);
    e.vm->setBodyText("x");
    EXPECT_EQ(stored(e.store, e.item).priority, ItemPriority::normal);
    EXPECT_EQ(stored(e.store, e.item).bodyMd, "x");
}

TEST(BlankCanvasViewModel, BodyTokensSetTheItemsFields) {
    struct Case {
        const char* name;
        std::string before;
        ItemKind kind;
        ItemStatus status;
        ItemPriority priority;
        std::string after;
        std::function<void(const Item&)> check;
        std::size_t writes;
    };
    const std::vector<Case> cases{
        {"only waiting tag removed", "a [[tag:waiting]]", ItemKind::task, ItemStatus::waiting, ItemPriority::normal,
         "a ", [](const Item& i) { EXPECT_EQ(i.status, ItemStatus::todo); }, 1},
        {"only priority tag removed", "[[tag:urgent]] a", ItemKind::task, ItemStatus::todo, ItemPriority::urgent,
         " a", [](const Item& i) { EXPECT_EQ(i.priority, ItemPriority::normal); }, 1},
        {"note kind removed", "[[tag:note]]", ItemKind::note, ItemStatus::todo, ItemPriority::normal, "",
         [](const Item& i) { EXPECT_EQ(i.kind, ItemKind::task); }, 1},
        {"task kind removed", "[[tag:task]] b", ItemKind::task, ItemStatus::todo, ItemPriority::normal, " b",
         [](const Item& i) { EXPECT_EQ(i.kind, ItemKind::task); }, 0},
        {"status tag added", "a", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "a [[tag:selesai]]",
         [](const Item& i) { EXPECT_EQ(i.status, ItemStatus::done); }, 1},
        {"pin tag added", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "[[tag:pin]]",
         [](const Item& i) { EXPECT_TRUE(i.isPinned); }, 1},
        {"ordinary typing", "a [[tag:waiting]]", ItemKind::task, ItemStatus::waiting, ItemPriority::normal,
         "ab [[tag:waiting]]", [](const Item& i) { EXPECT_EQ(i.status, ItemStatus::waiting); }, 0},
    };
    for (const Case& c : cases) {
        Editor e(c.before, c.kind, c.status, c.priority);
        countItemUpdates(e.store);
        e.vm->setBodyText(QString::fromStdString(c.after));
        EXPECT_EQ(updates(e.store), c.writes) << c.name;
        c.check(stored(e.store, e.item));
        c.check(e.vm->item());
        if (c.writes) {
            EXPECT_EQ(stored(e.store, e.item).bodyMd, c.after) << c.name;
        }
    }
}

TEST(BlankCanvasViewModel, GoalTokensTouchOnlyTheLinksTheyNamed) {
    auto goalIds = [](const Item& item) {
        std::vector<std::string> ids;
        for (const GoalSummary& g : item.goals) ids.push_back(g.id);
        return ids;
    };
    struct Case {
        const char* name;
        bool linkFirst;  // goal A linked at capture
        std::vector<std::string> bodies; // typed in turn; "A" and "B" stand for the goals' tokens
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"token of a linked goal changes nothing", true, {"A"}, {"A"}},
        {"then removing it unlinks", true, {"A", ""}, {}},
        {"two tokens of one goal count once", false, {"A A"}, {"A"}},
        {"a link never named stays", true, {"B"}, {"A", "B"}},
        {"removing the named one keeps the other", true, {"B", "x"}, {"A"}},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        AppStore& store = f.store();
        const Goal a = store.repo().createGoal("Alpha", {}, std::nullopt, "");
        const Goal b = store.repo().createGoal("Beta", {}, std::nullopt, "");
        auto expand = [&](const std::string& pattern) {
            std::string out;
            for (char ch : pattern)
                out += ch == 'A' ? "[[goal:" + a.id + "|Alpha]]" : ch == 'B' ? "[[goal:" + b.id + "|Beta]]" : std::string(1, ch);
            return out;
        };
        std::vector<std::string> linked;
        if (c.linkFirst) linked.push_back(a.id);
        const Item item = store.repo().createItem("G", "G", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                                  std::nullopt, std::nullopt, linked);
        store.reloadAll();
        BlankCanvasViewModel vm(store, store.knownItem(QString::fromStdString(item.id)).value());
        for (const std::string& body : c.bodies) vm.setBodyText(QString::fromStdString(expand(body)));
        std::vector<std::string> expected;
        for (const std::string& g : c.expected) expected.push_back(g == "A" ? a.id : b.id);
        EXPECT_EQ(goalIds(store.repo().getItem(item.id).value()), expected) << c.name;
        EXPECT_EQ(goalIds(vm.item()), expected) << c.name;
    }
}

TEST(BlankCanvasViewModel, RemovedFileTokensDeleteTheirFilesOnlyOnClose) {
    struct Case {
        const char* name;
        bool tokenComesBack;
        bool live;
    };
    for (const Case c : {Case{"removed", false, false}, Case{"undone", true, true}}) {
        StoreFixture f;
        AppStore& store = f.store();
        const Item item = store.repo().createItem("F", "F", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
        const auto file = store.addAttachment(QString::fromStdString(item.id), "a.txt", "isi", "text/plain");
        ASSERT_TRUE(file);
        const std::string token = "[[file:" + file->id + "|a.txt]]";
        store.repo().updateItem(item.id, ItemPatch{.bodyMd = "x " + token});
        store.reloadAll();
        BlankCanvasViewModel vm(store, store.knownItem(QString::fromStdString(item.id)).value());
        EXPECT_TRUE(vm.unembeddedAttachments().empty()) << c.name;

        vm.setBodyText("x ");
        EXPECT_EQ(store.repo().getItem(item.id)->bodyMd, "x ") << c.name; // title and body saved at once
        EXPECT_TRUE(store.repo().getAttachment(file->id)) << c.name;
        EXPECT_TRUE(vm.unembeddedAttachments().empty()) << c.name; // kept out of the strip
        if (c.tokenComesBack) vm.setBodyText(QString::fromStdString("x " + token));
        vm.disappear();
        EXPECT_EQ(store.repo().getAttachment(file->id).has_value(), c.live) << c.name;
        EXPECT_EQ(vm.item().attachments.size(), c.live ? 1u : 0u) << c.name;
    }
}

TEST(BlankCanvasViewModel, RemovingATokenOfAnotherItemsFileNeverDeletesIt) {
    StoreFixture f;
    AppStore& store = f.store();
    const Item owner = store.repo().createItem("B", "B", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    const auto file = store.addAttachment(QString::fromStdString(owner.id), "a.txt", "isi", "text/plain");
    ASSERT_TRUE(file);
    const std::string token = "[[file:" + file->id + "|a.txt]]";
    store.repo().updateItem(owner.id, ItemPatch{.bodyMd = token});
    // A body that already names B's file (written before pasted tokens were copied, or synced).
    const Item other = store.repo().createItem("A", "A", ItemKind::note, ItemStatus::todo, ItemPriority::normal,
                                               "x " + token);
    store.reloadAll();
    BlankCanvasViewModel vm(store, store.knownItem(QString::fromStdString(other.id)).value());
    vm.setBodyText("x ");
    vm.disappear();
    EXPECT_TRUE(store.repo().getAttachment(file->id));
    for (const OutboxEntry& entry : store.repo().fetchOutboxBatch(-1))
        EXPECT_FALSE(entry.tableName == "attachments" && entry.payload.contains("deleted_at"));
}

TEST(BlankCanvasViewModel, AFileTokenAndATagInOneChangeMakeTwoUpdates) {
    StoreFixture f;
    AppStore& store = f.store();
    const Item item = store.repo().createItem("F", "F", ItemKind::task, ItemStatus::waiting, ItemPriority::normal);
    const auto file = store.addAttachment(QString::fromStdString(item.id), "a.txt", "isi", "text/plain");
    ASSERT_TRUE(file);
    store.repo().updateItem(item.id, ItemPatch{.bodyMd = "[[file:" + file->id + "|a.txt]] [[tag:waiting]]"});
    store.reloadAll();
    BlankCanvasViewModel vm(store, store.knownItem(QString::fromStdString(item.id)).value());
    countItemUpdates(store);
    vm.setBodyText("done");
    EXPECT_EQ(updates(store), 2u);
    EXPECT_EQ(store.repo().getItem(item.id)->status, ItemStatus::todo);
}

TEST(BlankCanvasViewModel, StripShowsAttachmentsWithoutTokens) {
    StoreFixture f;
    AppStore& store = f.store();
    const Item item = store.repo().createItem("F", "F", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    const QString id = QString::fromStdString(item.id);
    const auto a = store.addAttachment(id, "a.txt", "a", "text/plain");
    const auto b = store.addAttachment(id, "b.txt", "b", "text/plain");
    store.repo().updateItem(item.id, ItemPatch{.bodyMd = "[[file:" + a->id + "|a.txt]]"});
    store.reloadAll();
    BlankCanvasViewModel vm(store, store.knownItem(id).value());
    CanvasAttachmentStripModel* strip = vm.unembeddedAttachmentsModel();
    QAbstractItemModelTester tester(strip, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(vm.unembeddedAttachments().size(), 1u);
    EXPECT_EQ(vm.unembeddedAttachments()[0].id, b->id);
    ASSERT_EQ(strip->count(), 1);
    EXPECT_EQ(strip->get(0).value("fileName").toString(), "b.txt");

    // Plain typing leaves the strip's rows alone.
    QSignalSpy resets(strip, &QAbstractItemModel::modelReset);
    vm.setBodyText(QString::fromStdString("[[file:" + a->id + "|a.txt]] teks"));
    EXPECT_EQ(resets.count(), 0);
    // Typing the other token moves it out of the strip at once.
    vm.setBodyText(QString::fromStdString("[[file:" + a->id + "|a.txt]] [[file:" + b->id + "|b.txt]]"));
    EXPECT_TRUE(vm.unembeddedAttachments().empty());
    EXPECT_EQ(strip->count(), 0);
}

TEST(BlankCanvasViewModel, QuittingSavesEveryOpenEditor) {
    Editor e;
    e.vm->setBodyText("sebelum keluar");
    e.f.scheduler->advance(200);
    e.store.saveOpenEditors();
    EXPECT_EQ(stored(e.store, e.item).bodyMd, "sebelum keluar");
    EXPECT_FALSE(e.vm->hasPendingSave());
}
