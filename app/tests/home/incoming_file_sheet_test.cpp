// The incoming-file sheet: its rules in C++, and the sheet offscreen with clicks and keys; any QML
// warning fails.
#include "home/incoming_file_sheet_model.h"
#include "support/held_write_lock.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"
#include "support/tab_walk.h"
#include "theme/theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// These tests work on two levels: plain tests drive an IncomingFileSheetModel against the store of
// a StoreFixture, and view tests load a QML window through QmlHarness and send it clicks and keys.
// In the view tests show() has to come first, since it hands the file to the store, loads the
// window and fills in the sheet and model pointers that the rest relies on. It also records the
// model's two outgoing signals in one list, so that a test can check their order. Keyboard paths
// and causes of failure are tables whose functions check or change the store.
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// The id and MIME type are fixed and the content is `size` times the letter x, so a test steers
// the shown title and size by the two arguments alone. Names such as "README" or "figures.csv"
// still go in as application/pdf.
IncomingSharedFile incomingFile(const QString& name, qsizetype size) {
    return IncomingSharedFile{.id = "f1", .fileName = name, .data = QByteArray(size, 'x'), .mimeType = "application/pdf"};
}

// The sheet takes its file from the store through a binding, so a test fills the store and does
// not touch the sheet. The object name "sheet" is what show() looks up.
const QByteArray sheetWindow = R"(
import QtQuick
import QtQuick.Controls
import Quillet

ApplicationWindow {
    width: 430
    height: 700
    visible: true
    color: Theme.qlBgCanvas
    IncomingSharedFileSheet {
        objectName: "sheet"
        anchors.fill: parent
        incoming: AppStore.incomingSharedFile
    }
}
)";

} // namespace

// Just the last extension is cut, so "report.v2.pdf" gives "report.v2". A dot at the very start
// opens no extension: ".bashrc" stays whole, where cutting at the dot would leave an empty title.
TEST(IncomingFileSheetRules, InitialTitle) {
    struct Case {
        const char* fileName;
        const char* title;
    } cases[] = {
        {"report.v2.pdf", "report.v2"},
        {"README", "README"},
        {"scan.pdf", "scan"},
        {".bashrc", ".bashrc"},
    };
    for (const auto& c : cases) EXPECT_EQ(IncomingFileSheetModel::initialTitle(c.fileName), c.title) << c.fileName;
}

// The unit step is 1000 and one decimal is kept. 12345 / 1000 = 12.345 gives "12.3 kB"; a step of
// 1024 would give 12.1, so this is the row that tells the two apart. One byte takes the singular,
// zero the plural.
TEST(IncomingFileSheetRules, SizeInDecimalUnits) {
    struct Case {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"}, {1, "1 byte"}, {999, "999 bytes"}, {12345, "12.3 kB"}, {1234567, "1.2 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(IncomingFileSheetModel::formattedSize(c.bytes), c.text) << c.bytes;

    // No store is set here: the label depends on the incoming file alone.
    IncomingFileSheetModel model;
    model.setIncoming(incomingFile("a.pdf", 12345));
    EXPECT_EQ(model.sizeText(), "Incoming file · 12.3 kB");
}

TEST(IncomingFileSheetRules, ResultsAndState) {
    StoreFixture f;
    AppStore& store = f.store();
    IncomingFileSheetModel model;
    model.setStore(&store);
    model.setIncoming(incomingFile("plan.pdf", 10));
    EXPECT_TRUE(model.results().isEmpty());

    // 31 matches and one other item make 32, so a result of 30 shows the cap at work, both without
    // a search and for "match", which still fits 31 titles.
    for (int i = 0; i < 31; ++i)
        store.repo().createItem("Match " + std::to_string(i), "", ItemKind::task, ItemStatus::todo,
                                ItemPriority::normal);
    store.repo().createItem("Other note", "", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    // The items were written straight to the repository, so the store has to reload before the
    // model can list them.
    store.reloadAll();
    EXPECT_EQ(model.results().size(), 30);

    // The titles begin with a capital "Match", so this also checks that the search ignores case.
    model.setSearchText("match");
    EXPECT_EQ(model.results().size(), 30);
    model.setSearchText("other");
    // An assertion that stops the test, because the next line takes the first row and an empty
    // list has none.
    ASSERT_EQ(model.results().size(), 1);
    const QVariantMap row = model.results().first().toMap();
    EXPECT_EQ(row["icon"], "note");
    EXPECT_EQ(row["iconColor"].value<QColor>(), themePalette().qlDoffMauve);
    // No date is passed to createItem, yet the row carries one: 2 January 2025, the day that the
    // home list tests treat as today.
    EXPECT_EQ(row["dateLabel"], "Thu, 2 Jan 2025");
    // Blanks list the recent items, as an empty search does.
    model.setSearchText("   ");
    EXPECT_EQ(model.results().size(), 30);

    model.setMode(1);
    model.setNewTitle("Changed");
    // "note" goes in first so that the "task" after it is a real change and not just the value a
    // new item starts with.
    model.setNewKind("note");
    model.setNewKind("task");
    EXPECT_EQ(model.newKind(), "task");
    // Switching back keeps what was typed; a new hand-over starts afresh.
    model.setMode(0);
    EXPECT_EQ(model.newTitle(), "Changed");
    // At this point the title reads "Changed" and the search holds three blanks, so the checks
    // below prove that a new file resets both: the title is derived again from "next.txt" and the
    // search is emptied.
    model.setIncoming(incomingFile("next.txt", 1));
    EXPECT_EQ(model.mode(), 0);
    EXPECT_EQ(model.newTitle(), "next");
    EXPECT_EQ(model.searchText(), "");
}

TEST(IncomingFileSheetRules, CancelDropsTheHandOverWithoutDone) {
    StoreFixture f;
    AppStore& store = f.store();
    store.setIncomingSharedFile(incomingFile("plan.pdf", 10));
    IncomingFileSheetModel model;
    model.setStore(&store);
    // Without the QML binding nothing passes the store's file on to the model, so the test does it
    // by hand.
    model.setIncoming(*store.incomingSharedFile());
    // Both spies are made before cancel(), since a spy counts just the signals sent after it was
    // attached.
    QSignalSpy dismissed(&model, &IncomingFileSheetModel::dismissRequested);
    QSignalSpy done(&model, &IncomingFileSheetModel::done);
    model.cancel();
    EXPECT_FALSE(store.incomingSharedFile().has_value());
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(done.count(), 0);
}

class IncomingFileSheetView : public ::testing::Test {
protected:
    // The file goes into the store before the window loads, so the sheet's binding finds it from
    // the start. A failed load returns null with sheet and model still unset, which is why callers
    // wrap the call in ASSERT_TRUE.
    QQuickWindow* show(const IncomingSharedFile& file) {
        store().setIncomingSharedFile(file);
        // Lets the engine resolve "import Quillet" from the resources built into the test program.
        harness.engine().addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow* window = harness.load(qml.url());
        if (window) {
            // Key events need an active window with a focused item, so the window is activated and
            // waited for before any test types.
            window->requestActivate();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            sheet = findQuickItem(window, "sheet");
            model = sheet->property("sheetModel").value<IncomingFileSheetModel*>();
            // Both signals write to the same list. Two separate spies would give the counts but
            // lose which of the two came first.
            QObject::connect(model, &IncomingFileSheetModel::dismissRequested, [this] { events << "dismiss"; });
            QObject::connect(model, &IncomingFileSheetModel::done, [this](const QVariant& item) {
                // A null variant means that no item came out of the sheet. It gets a text of its
                // own, so a failure that is called back cannot pass for a success.
                events << (item.isNull() ? "done(none)" : "done(item)");
            });
        }
        return window;
    }
    AppStore& store() { return fixture.store(); }
    QQuickItem* find(const QString& name) { return findQuickItem(harness.window(), name); }
    // The reload makes the new item visible to the store's lists. The returned copy is kept by
    // tests for its id, from which the object name of its row is built.
    Item add(const std::string& title, ItemKind kind) {
        Item item = store().repo().createItem(title, "", kind, ItemStatus::todo, ItemPriority::normal);
        store().reloadAll();
        return item;
    }

    // Members are built in this order and destroyed in reverse: the harness takes the store's
    // address, so the fixture has to come before it and outlive it.
    StoreFixture fixture;
    QmlHarness harness{&fixture.store()};
    TestQmlFile qml{QStringLiteral("SheetWindow.qml"), sheetWindow};
    QQuickItem* sheet = nullptr;
    IncomingFileSheetModel* model = nullptr;
    // The order in which the sheet dismissed and called back.
    QStringList events;
};

TEST_F(IncomingFileSheetView, AttachListSearchAndScreens) {
    add("Quarterly report", ItemKind::task);
    add("Meeting notes", ItemKind::note);
    add("Groceries", ItemKind::task);
    ASSERT_TRUE(show(incomingFile("report.v2.pdf", 12345)));
    EXPECT_EQ(find("fileNameText")->property("text").toString(), "report.v2.pdf");
    EXPECT_EQ(find("sizeText")->property("text").toString(), "Incoming file · 12.3 kB");
    EXPECT_FALSE(find("emptyText")->isVisible());
    // Saving the picture gives back its path, so checking that the file exists proves that the
    // window could be rendered and written.
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("incoming_sheet_attach")));

    QQuickItem* search = find("searchField");
    clickQuickItem(search);
    typeText(harness.window(), "meet");
    ASSERT_EQ(model->results().size(), 1);
    EXPECT_EQ(model->results().first().toMap()["title"], "Meeting notes");

    // The field still holds "meet", so the search becomes "meetzzz" and matches nothing. The hint
    // for an empty list then appears although the store has three items.
    typeText(harness.window(), "zzz");
    EXPECT_TRUE(model->results().isEmpty());
    EXPECT_TRUE(find("emptyText")->isVisible());
    EXPECT_EQ(find("emptyText")->property("text").toString(), "No items yet. Switch to New Item.");
}

TEST_F(IncomingFileSheetView, EmptyStore) {
    ASSERT_TRUE(show(incomingFile("README", 1)));
    EXPECT_TRUE(find("emptyText")->isVisible());
    EXPECT_EQ(find("sizeText")->property("text").toString(), "Incoming file · 1 byte");
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("incoming_sheet_empty")));
}

TEST_F(IncomingFileSheetView, NewItemModeAndKindChips) {
    ASSERT_TRUE(show(incomingFile("report.v2.pdf", 10)));
    clickQuickItem(find("modeNewItem"));
    EXPECT_TRUE(find("newItemPart")->isVisible());
    EXPECT_FALSE(find("attachPart")->isVisible());
    // The field is filled in advance with the title derived from the file name, here "report.v2"
    // from "report.v2.pdf".
    EXPECT_EQ(find("titleField")->property("text").toString(), "report.v2");
    clickQuickItem(find("kindChipNote"));
    EXPECT_EQ(model->newKind(), "note");
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("incoming_sheet_new_item")));
    clickQuickItem(find("kindChipTask"));
    EXPECT_EQ(model->newKind(), "task");
}

TEST_F(IncomingFileSheetView, CancelClosesWithoutDone) {
    ASSERT_TRUE(show(incomingFile("a.pdf", 10)));
    // The sheet's own done signal is declared in QML, so it has no C++ member to point to and is
    // named by its text. It carries the item's id as a string, while the model's signal carries a
    // variant.
    QSignalSpy done(sheet, SIGNAL(done(QString)));
    clickQuickItem(find("cancelButton"));
    EXPECT_EQ(events, QStringList{"dismiss"});
    EXPECT_EQ(done.count(), 0);
    EXPECT_FALSE(store().incomingSharedFile().has_value());
}

// The store attaches, the sheet dismisses, then hands on the item; failure hands on null.
TEST_F(IncomingFileSheetView, AttachRowAttachesThenDismissesThenCallsBack) {
    const Item target = add("Quarterly report", ItemKind::task);
    ASSERT_TRUE(show(incomingFile("figures.csv", 10)));
    QSignalSpy done(sheet, SIGNAL(done(QString)));
    // Each row is named after its item's id, so the click hits the right one wherever it stands in
    // the list.
    clickQuickItem(find(QStringLiteral("attachRow_") + QString::fromStdString(target.id)));
    ASSERT_EQ(done.count(), 1);
    // Dismissing comes before the callback, so whoever receives the item acts when the sheet has
    // already been told to close.
    EXPECT_EQ(events, QStringList({"dismiss", "done(item)"}));
    const auto stored = store().repo().getItem(target.id);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->attachments.size(), 1u);
    EXPECT_EQ(stored->attachments.front().fileName, "figures.csv");
    EXPECT_EQ(done.first().first().toString().toStdString(), target.id);
}

// Every control of the sheet from the keyboard alone, from the search field it opens on: the row
// in focus before the last key shows its ring, and Space or Return runs it as a click does.
namespace {

// One path through the sheet. The last key is held back by the test, which first checks focus and
// ring and then presses it, so a case needs at least one key.
struct SheetKeys {
    const char* name;
    // Keys pressed from the search field; with Shift, Tab goes back.
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    // What has the focus before the last key ("attachRow" for the first row).
    QString focused;
    // Runs after the last key. `first` is the item that the top row showed before any key was
    // pressed.
    std::function<void(AppStore&, const QStringList& events, const Item& first)> expect;
};
// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const SheetKeys& c, std::ostream* out) {
    *out << c.name;
}

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;

// The cases depend on the tab order. Going back from the search field come the New Item segment,
// the attach segment and Cancel, hence three steps to cancel. Going forward from the New Item
// segment, the third Tab reaches the Note chip and the fourth the save button. A control added in
// between shifts these counts.
const SheetKeys sheetKeys[] = {
    {"cancelBySpace",
     {{Qt::Key_Backtab, shift}, {Qt::Key_Backtab, shift}, {Qt::Key_Backtab, shift}, {Qt::Key_Space, none}},
     "cancelButton",
     [](AppStore& store, const QStringList& events, const Item&) {
         EXPECT_EQ(events, QStringList{"dismiss"});
         EXPECT_FALSE(store.incomingSharedFile().has_value());
     }},
    {"attachFirstRowByDownAndReturn",
     {{Qt::Key_Down, none}, {Qt::Key_Return, none}},
     "attachRow",
     [](AppStore& store, const QStringList& events, const Item& first) {
         EXPECT_EQ(events, QStringList({"dismiss", "done(item)"}));
         EXPECT_EQ(store.repo().getItem(first.id)->attachments.size(), 1u);
     }},
    {"attachRowByTab",
     {{Qt::Key_Tab, none}, {Qt::Key_Space, none}},
     "attachRow",
     [](AppStore& store, const QStringList& events, const Item& first) {
         // The same outcome as with Down and Return, so the first row is reachable both by arrow
         // and by Tab, and runs on either key.
         EXPECT_EQ(events, QStringList({"dismiss", "done(item)"}));
         EXPECT_EQ(store.repo().getItem(first.id)->attachments.size(), 1u);
     }},
    {"newTaskByTheSegmentsArrow",
     {{Qt::Key_Backtab, shift},
      {Qt::Key_Backtab, shift},
      {Qt::Key_Right, none},
      {Qt::Key_Space, none},
      {Qt::Key_Tab, none},
      {Qt::Key_Tab, none},
      {Qt::Key_Tab, none},
      {Qt::Key_Tab, none},
      {Qt::Key_Return, none}},
     "saveAndOpenButton",
     [](AppStore& store, const QStringList& events, const Item&) {
         EXPECT_EQ(events, QStringList({"dismiss", "done(item)"}));
         const auto tasks = store.repo().queryItems(PillFilter::task, std::nullopt, GoalSubFilter::all, "", true);
         // Two tasks: the "Quarterly report" that the test adds itself and the new one. The next
         // line adds up their attachments, so it does not matter which of the two the query lists
         // first.
         ASSERT_EQ(tasks.size(), 2u);
         EXPECT_EQ(tasks.front().attachments.size() + tasks.back().attachments.size(), 1u);
     }},
    {"newNoteBySegmentChipAndSave",
     {{Qt::Key_Backtab, shift},
      {Qt::Key_Space, none},
      {Qt::Key_Tab, none},
      {Qt::Key_Tab, none},
      {Qt::Key_Tab, none},
      {Qt::Key_Space, none},
      {Qt::Key_Tab, none},
      {Qt::Key_Return, none}},
     "saveAndOpenButton",
     [](AppStore& store, const QStringList& events, const Item&) {
         EXPECT_EQ(events, QStringList({"dismiss", "done(item)"}));
         const auto notes = store.repo().queryItems(PillFilter::note, std::nullopt, GoalSubFilter::all, "", true);
         // The item added by the test is a task, so a single note must be the one the sheet made.
         // Its title "figures" is the prefilled one, as no key of this case types into the field.
         ASSERT_EQ(notes.size(), 1u);
         EXPECT_EQ(notes.front().title, "figures");
         EXPECT_EQ(notes.front().attachments.size(), 1u);
     }},
};

} // namespace

class IncomingFileSheetKeys : public IncomingFileSheetView, public ::testing::WithParamInterface<SheetKeys> {};

TEST_P(IncomingFileSheetKeys, SpaceOrReturnRunsWhatTheKeyboardReached) {
    const SheetKeys& c = GetParam();
    add("Quarterly report", ItemKind::task);
    ASSERT_TRUE(show(incomingFile("figures.csv", 10)));
    QQuickWindow* window = harness.window();
    ASSERT_FALSE(model->results().isEmpty());
    // Read before any key is pressed, because the keys may close the sheet or change the list. The
    // assertion above guarantees that there is a first row.
    const Item first = *store().repo().getItem(model->results().first().toMap()["id"].toString().toStdString());
    find("searchField")->forceActiveFocus();
    // Stops one short of the end: for Down and Return just Down is pressed here, and Return
    // follows after the checks.
    for (std::size_t k = 0; k + 1 < c.keys.size(); ++k) QTest::keyClick(window, c.keys[k].first, c.keys[k].second);
    QCoreApplication::processEvents();
    QQuickItem* focused = window->activeFocusItem();
    ASSERT_TRUE(focused);
    // Compared by prefix because rows are named "attachRow_" plus an id, while the table says
    // "attachRow".
    EXPECT_TRUE(focused->objectName().startsWith(c.focused)) << focused->objectName().toStdString();
    const QList<QQuickItem*> rings = shownFocusRings(window);
    // Exactly one ring may show, and it must lie inside the focused item. The size is tested
    // first, so first() is not called on an empty list.
    EXPECT_TRUE(rings.size() == 1 && focused->isAncestorOf(rings.first()));
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot(QStringLiteral("incoming_sheet_keys_") + c.name)));
    QTest::keyClick(window, c.keys.back().first, c.keys.back().second);
    c.expect(store(), events, first);
}

// The case name becomes the end of the test's name, so it must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, IncomingFileSheetKeys, ::testing::ValuesIn(sheetKeys),
                         [](const ::testing::TestParamInfo<SheetKeys>& info) { return std::string(info.param.name); });

namespace {

// What keeps the file from being stored: `refuse` sets it up and gives the step that takes it
// away again.
struct Refusal {
    const char* name;
    std::function<std::function<void()>(AppStore&)> refuse;
};
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

const Refusal refusals[] = {
    {"heldDatabase",
     [](AppStore& store) {
         // std::function needs something it can copy, so the lock is held by a shared pointer. The
         // returned step owns it, which keeps the lock object alive after this function ends.
         auto lock = std::make_shared<HeldWriteLock>(store);
         return std::function<void()>([lock] { lock->release(); });
     }},
    {"noRoomForTheFile",
     [](AppStore& store) {
         // A file where the attachments folder goes: nothing can be written into it, also by root.
         const QString cache = store.attachmentsCacheDir();
         // The folder has to go first, since a plain file cannot be created at a path where a
         // directory stands.
         QDir(cache).removeRecursively();
         QFile blocker(cache);
         EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
         // Takes away the blocking file but does not bring the folder back, so the second try also
         // shows that the store creates it again.
         return std::function<void()>([cache] { QFile::remove(cache); });
     }},
    {"bodyRefusesTheToken",
     [](AppStore& store) {
         // Updates of body_md alone fail; inserting an item or an attachment still works. Whatever
         // was written before the token must therefore be undone for the tests to find nothing
         // stored. The trigger is temporary and belongs to this database connection.
         store.db().execute("CREATE TEMP TRIGGER no_tokens BEFORE UPDATE OF body_md ON items "
                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
         return std::function<void()>([&store] { store.db().execute("DROP TRIGGER no_tokens"); });
     }},
};

} // namespace

class IncomingFileSheetRefusal : public IncomingFileSheetView, public ::testing::WithParamInterface<Refusal> {
protected:
    // Gives an empty text without a toast, so a missing message fails the comparison instead of
    // reading an empty optional.
    QString toastText() { return store().toast() ? store().toast()->message : QString(); }
    // Gives 0 as well while a plain file blocks the folder's path, because a directory that cannot
    // be listed has no entries.
    int cachedFiles() { return int(QDir(store().attachmentsCacheDir()).entryList(QDir::Files).size()); }
};

// A refused attach stores nothing and keeps the sheet, with the file, for another try, which
// attaches it once.
TEST_P(IncomingFileSheetRefusal, AnAttachKeepsTheSheetForAnotherTry) {
    const Item target = add("Quarterly report", ItemKind::task);
    ASSERT_TRUE(show(incomingFile("figures.csv", 10)));
    const QString row = QStringLiteral("attachRow_") + QString::fromStdString(target.id);
    // The obstacle is set up after the window is shown, so that just the click meets it and not
    // the loading of the list.
    const std::function<void()> allow = GetParam().refuse(store());
    clickQuickItem(find(row));
    EXPECT_EQ(events, QStringList{});
    EXPECT_EQ(toastText(), "Failed to attach file");
    EXPECT_TRUE(store().incomingSharedFile());
    EXPECT_TRUE(store().repo().getItem(target.id)->attachments.empty());
    // An attach also writes a token into the body, so a refused one must leave neither the
    // attachment nor a token pointing to it.
    EXPECT_EQ(store().repo().getItem(target.id)->bodyMd, "");
    EXPECT_EQ(cachedFiles(), 0);

    allow();
    clickQuickItem(find(row));
    EXPECT_EQ(events, QStringList({"dismiss", "done(item)"}));
    const Item stored = *store().repo().getItem(target.id);
    ASSERT_EQ(stored.attachments.size(), 1u);
    // The body was empty, so the token and its line end are all it holds. The token names the
    // attachment by id, with the file name as its label.
    EXPECT_EQ(stored.bodyMd, "[[file:" + stored.attachments[0].id + "|figures.csv]]\n");
    // One file for two tries: the refused one left no copy behind.
    EXPECT_EQ(cachedFiles(), 1);
}

// The new item is stored with its file or not at all: a refused one keeps the sheet with the
// title typed, and the next try makes one item.
TEST_P(IncomingFileSheetRefusal, SaveAndOpenKeepsTheSheetAndTheTitle) {
    ASSERT_TRUE(show(incomingFile("scan.pdf", 10)));
    clickQuickItem(find("modeNewItem"));
    clickQuickItem(find("titleField"));
    // Selects the prefilled "scan", so that the typed title replaces it instead of being added to
    // it.
    QTest::keyClick(harness.window(), Qt::Key_A, Qt::ControlModifier);
    typeText(harness.window(), "Scan kontrak");
    const std::function<void()> allow = GetParam().refuse(store());
    clickQuickItem(find("saveAndOpenButton"));
    EXPECT_EQ(events, QStringList{});
    EXPECT_EQ(toastText(), "Failed to create item");
    EXPECT_EQ(find("titleField")->property("text").toString(), "Scan kontrak");
    EXPECT_TRUE(store().incomingSharedFile());
    // An empty search over all kinds finds nothing, and the test added no item itself, so no
    // half-made item without its file was left.
    EXPECT_TRUE(store().searchRecent("", "all").empty());
    EXPECT_EQ(cachedFiles(), 0);

    allow();
    clickQuickItem(find("saveAndOpenButton"));
    EXPECT_EQ(events, QStringList({"dismiss", "done(item)"}));
    const std::vector<Item> made = store().searchRecent("", "all");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].title, "Scan kontrak");
    EXPECT_EQ(made[0].attachments.size(), 1u);
    EXPECT_EQ(cachedFiles(), 1);
}

// Both tests above run with each of the three refusals, which makes six runs.
INSTANTIATE_TEST_SUITE_P(Refusals, IncomingFileSheetRefusal, ::testing::ValuesIn(refusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

// The item picked was deleted meanwhile: the file is not hidden in it, and the sheet stays with
// the row gone.
TEST_F(IncomingFileSheetView, AnItemDeletedMeanwhileLeavesTheList) {
    const Item target = add("Gone soon", ItemKind::task);
    ASSERT_TRUE(show(incomingFile("figures.csv", 10)));
    // Deletes in the repository without a reload, so the click meets a row whose item no longer
    // exists.
    store().repo().deleteItem(target.id); // the row is still listed
    QSignalSpy done(sheet, SIGNAL(done(QString)));
    clickQuickItem(find(QStringLiteral("attachRow_") + QString::fromStdString(target.id)));
    EXPECT_EQ(events, QStringList{});
    EXPECT_EQ(done.count(), 0);
    // No reload is called by the test, so it is the failed attach that brought the list up to
    // date.
    EXPECT_TRUE(model->results().isEmpty());
    EXPECT_TRUE(store().incomingSharedFile());
    EXPECT_EQ(store().toast() ? store().toast()->message : "", "Failed to attach file");
    EXPECT_TRUE(QDir(store().attachmentsCacheDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(IncomingFileSheetView, SaveAndOpenWithABlankTitleUsesTheBaseName) {
    ASSERT_TRUE(show(incomingFile("scan.pdf", 10)));
    clickQuickItem(find("modeNewItem"));
    clickQuickItem(find("titleField"));
    QTest::keyClick(harness.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(harness.window(), Qt::Key_Backspace);
    // Blanks and not an empty field: the title must be judged without its surrounding spaces, or
    // the item would be stored under three blanks.
    typeText(harness.window(), "   ");
    clickQuickItem(find("kindChipNote"));
    QSignalSpy done(sheet, SIGNAL(done(QString)));
    clickQuickItem(find("saveAndOpenButton"));
    ASSERT_EQ(done.count(), 1);
    // The id handed on by the sheet is used for the lookup, which also proves that it belongs to a
    // stored item.
    const auto item = store().repo().getItem(done.first().first().toString().toStdString());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "scan");
    EXPECT_EQ(item->kind, ItemKind::note);
    EXPECT_EQ(events, QStringList({"dismiss", "done(item)"}));
}
