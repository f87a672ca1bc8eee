// The home list on screen: rows in order under their caption, taps, menus, links and refresh,
// rendered offscreen with a prepared store; any QML warning fails.
#include "home/items_scroll_list_model.h"
#include "support/fake_sync_backend.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"
#include "theme/theme.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Most tests here load the list in a QML window, find rows by object names built from item ids,
// click them and compare texts, positions, signals and stored data. Items are added to the
// repository first and show() follows, because it reloads the store before it loads the window;
// lookups by name work after that. The tests at the end need no window and drive an
// ItemsScrollListModel directly. Opened links, the clipboard and console lines are read back from
// the fixture, and one test puts in its own sync backend to decide what a fetch returns.
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// The list gets no data from this window: it is filled from the store that the harness was given.
// The object name "list" is how tests reach its signals and its model.
const QByteArray listWindow = R"(
import QtQuick
import QtQuick.Controls
import Quillet

ApplicationWindow {
    width: 430
    height: 900
    visible: true
    color: Theme.qlBgCanvas
    ItemsScrollList {
        objectName: "list"
        anchors.fill: parent
    }
}
)";

class ItemListView : public ::testing::Test {
protected:
    // Starts each test on the All filter, so tasks and notes can show together. A test about Today
    // or Done selects that filter again before show().
    void SetUp() override { store().selectFilter(PillFilter::all); }

    AppStore& store() { return fixture.store(); }
    QuilletRepository& repo() { return store().repo(); }

    // Writes to the repository alone; the store learns of the item when show() reloads. People are
    // given by name.
    Item add(const std::string& title, ItemKind kind, ItemStatus status = ItemStatus::todo,
             ItemPriority priority = ItemPriority::normal, const std::string& body = "",
             const std::vector<std::string>& people = {}) {
        return repo().createItem(title, title, kind, status, priority, body, std::nullopt, std::nullopt, {}, people);
    }

    // Reloads, loads the window and waits until it is active, since clicks and keys are meant for
    // an active window. Returns null when the load fails, so callers assert on the result.
    QQuickWindow* show() {
        store().reloadAll();
        harness.engine().addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow* window = harness.load(file.url());
        if (window) {
            window->requestActivate();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }
    QQuickItem* find(const QString& name) { return findQuickItem(harness.window(), name); }
    QQuickItem* row(const Item& item) { return find(QStringLiteral("row_") + QString::fromStdString(item.id)); }
    // Child names such as "title" or "checkbox" repeat in every row, so the search starts at the
    // row and not at the window.
    QQuickItem* inRow(const Item& item, const QString& name) { return findQuickItem(row(item), name); }
    QObject* list() { return harness.find(QStringLiteral("list")); }
    // A QML popup is an object but not a visual item, so menus are looked up through the harness
    // as plain QObjects. The result is null until the menu has been opened once.
    QObject* menu(const char* name) { return harness.find(QString::fromLatin1(name)); }

    StoreFixture fixture;
    QmlHarness harness{&fixture.store()};
    TestQmlFile file{QStringLiteral("ListWindow.qml"), listWindow};
};

// Open, and laid out: a menu's size and entries settle a polish after it reports itself opened.
bool waitShown(QObject* popup) {
    // Keeps the event loop running while it polls and gives up after QTest's default of five
    // seconds. It then returns false, so callers assert on it.
    return QTest::qWaitFor(
        [&] { return popup->property("opened").toBool() && popup->property("height").toDouble() > 0; });
}

// Rows and caption may have different parents, so their own y values cannot be compared; mapping
// to the scene gives both a common origin.
double sceneY(QQuickItem* item) { return item->mapToScene(QPointF()).y(); }

} // namespace

TEST_F(ItemListView, TasksThenNotesUnderTheirCaption) {
    // Notes and tasks are created in mixed order, a note first, so creation order alone would not
    // put the tasks above the caption.
    const Item firstNote = add("Meeting notes", ItemKind::note, ItemStatus::todo, ItemPriority::normal,
                               "Agenda and minutes");
    const Item waiting = add("Waiting for the quote", ItemKind::task, ItemStatus::waiting, ItemPriority::high);
    const Item urgent = add("Pay the invoice", ItemKind::task, ItemStatus::todo, ItemPriority::urgent);
    const Item secondNote = add("Ideas", ItemKind::note);
    ASSERT_TRUE(show());

    // Stops the test at a missing row, because the position checks below would otherwise map a
    // null item.
    for (const Item* item : {&firstNote, &waiting, &urgent, &secondNote}) ASSERT_TRUE(row(*item)) << item->title;
    QQuickItem* caption = find("notesCaption");
    ASSERT_TRUE(caption);
    const double captionY = sceneY(caption);
    // Compares each row with the caption, not the rows with one another: the order among the tasks
    // is left open.
    for (const Item* task : {&waiting, &urgent}) EXPECT_LT(sceneY(row(*task)), captionY) << task->title;
    for (const Item* note : {&firstNote, &secondNote}) EXPECT_GT(sceneY(row(*note)), captionY) << note->title;
    // "All" is not the today list.
    EXPECT_EQ(list()->property("listModel").value<ItemsScrollListModel*>()->notesCaption(), "Notes");

    EXPECT_EQ(inRow(waiting, "metaText")->property("text").toString(), "Waiting · Important");
    EXPECT_FALSE(inRow(urgent, "metaDot")->isVisible());
    EXPECT_EQ(inRow(firstNote, "subtitle")->property("text").toString(), "Agenda and minutes");
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("home_list_mixed")));
}

TEST_F(ItemListView, DoneTasksAreStruckThrough) {
    store().selectFilter(PillFilter::done);
    const Item done = add("Send the report", ItemKind::task, ItemStatus::todo, ItemPriority::urgent);
    repo().updateItem(done.id, {.status = ItemStatus::done});
    const Item open = add("Still open", ItemKind::task);
    repo().updateItem(open.id, {.status = ItemStatus::done});
    ASSERT_TRUE(show());
    ASSERT_TRUE(row(done));
    EXPECT_TRUE(inRow(done, "title")->property("font").value<QFont>().strikeOut());
    // The colour is compared with the theme's own value, so a changed palette does not break the
    // test.
    EXPECT_EQ(inRow(done, "checkboxDisc")->property("color").value<QColor>(), Theme().qlSuccess());
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("home_list_done")));
}

TEST_F(ItemListView, NotesOnlyStartWithTheirCaption) {
    store().selectFilter(PillFilter::today);
    const Item first = add("Only a note", ItemKind::note);
    ASSERT_TRUE(show());
    QQuickItem* caption = find("notesCaption");
    ASSERT_TRUE(caption);
    auto* model = list()->property("listModel").value<ItemsScrollListModel*>();
    // The caption differs from the one under All, because the filter chosen above is Today.
    EXPECT_EQ(model->notesCaption(), "Today's notes");
    EXPECT_EQ(model->notesCaptionTopPadding(), 6);
    EXPECT_LT(sceneY(caption), sceneY(row(first)));
    // Without tasks the caption begins the list, so it may sit no lower than its top padding of 6;
    // room left for an empty task section would push it down.
    EXPECT_LE(sceneY(caption), 6.0);
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("home_list_notes_only")));
}

TEST_F(ItemListView, PillsWithCloudAndDirtyMarks) {
    const Item cloud = add("Contract @Ana @Budi https://www.example.com/a https://b.org", ItemKind::task,
                           ItemStatus::todo, ItemPriority::normal, "", {"Ana", "Budi"});
    // An empty local path together with the upload below makes a file that exists in the cloud but
    // not on this device, which is what the cloud mark shows.
    repo().addAttachment("att-cloud", cloud.id, "contract.pdf", std::nullopt, "application/pdf", 10, "abc", "");
    repo().markAttachmentUploaded("att-cloud", "minio/contract.pdf", "abc");
    // The link pill here comes from the location token in the body and takes its label "Kantor",
    // without the coordinates.
    const Item dirty = add("Budget sheet", ItemKind::note, ItemStatus::todo, ItemPriority::normal,
                           "[[loc:Kantor|-6.2,106.8]]");
    repo().addAttachment("att-dirty", dirty.id, "budget.xlsx", std::nullopt, "application/vnd.ms-excel", 10, "abc",
                         "/tmp/budget.xlsx");
    // The new size and hash (12, "def") differ from the ones it was added with (10, "abc"): a
    // local change not yet uploaded, shown as the dot.
    repo().markAttachmentDirty("att-dirty", 12, "def");
    const Item links = add("Read https://www.example.com/a https://b.org https://c.org", ItemKind::task);
    ASSERT_TRUE(show());

    auto pillLabel = [&](const Item& item, const char* tap) {
        QQuickItem* pill = inRow(item, QStringLiteral("pill_") + tap);
        return pill ? findQuickItem(pill, "pillLabel")->property("text").toString() : QString("<none>");
    };
    EXPECT_EQ(pillLabel(cloud, "person"), "@Ana +1");
    EXPECT_EQ(pillLabel(cloud, "attachment"), "contract.pdf");
    EXPECT_EQ(pillLabel(cloud, "link"), "<none>");
    EXPECT_TRUE(findQuickItem(inRow(cloud, "pill_attachment"), "cloudMark")->isVisible());
    EXPECT_TRUE(findQuickItem(inRow(dirty, "pill_attachment"), "dirtyDot")->isVisible());
    EXPECT_EQ(pillLabel(dirty, "link"), "Kantor");
    EXPECT_EQ(pillLabel(links, "link"), "example.com +2");
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("home_list_pills")));
}

TEST_F(ItemListView, TapsGoOutAsSignals) {
    const Item item = add("Plan the trip", ItemKind::task);
    ASSERT_TRUE(show());
    // itemOpened is declared in QML, so the spy names it by text. It carries the item's id as a
    // string.
    QSignalSpy opened(list(), SIGNAL(itemOpened(QString)));
    clickQuickItem(inRow(item, "titleButton"));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().first().toString().toStdString(), item.id);
}

TEST_F(ItemListView, CheckboxMarksTheTaskDone) {
    const Item item = add("Water the plants", ItemKind::task);
    ASSERT_TRUE(show());
    clickQuickItem(inRow(item, "checkbox"));
    // Read from the repository, so it shows that the tap was stored and not just drawn. Nothing is
    // waited for: the change is there when the click returns.
    EXPECT_EQ(repo().getItem(item.id)->status, ItemStatus::done);
}

TEST_F(ItemListView, ItemMenuFromMoreButtonAndRightClick) {
    const Item waiting = add("Waiting for Budi", ItemKind::task, ItemStatus::waiting);
    // The task already has today's date, so the menu hides its "today" entry, as checked below.
    repo().setItemDate(waiting.id, "2025-01-02"); // today in Jakarta
    const Item note = add("A note", ItemKind::note);
    ASSERT_TRUE(show());

    // The menu is made as it first opens.
    clickQuickItem(inRow(waiting, "moreButton"));
    QObject* itemMenu = menu("itemMenu");
    ASSERT_TRUE(itemMenu);
    ASSERT_TRUE(waitShown(itemMenu));
    EXPECT_EQ(find("menuHeader")->property("text").toString(), "Task · Waiting");
    EXPECT_FALSE(find("menuEntry_today")->isVisible());
    EXPECT_TRUE(find("menuEntry_toggleWaiting")->isVisible());
    EXPECT_EQ(find("menuEntry_toggleWaiting")->property("text").toString(), "Clear Waiting");
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("home_item_menu_task")));
    QMetaObject::invokeMethod(itemMenu, "close");
    // The same menu object serves the next row. Unless it has closed first, waitShown() could
    // succeed on the menu still open for the task.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !itemMenu->property("visible").toBool(); }));

    clickQuickItem(row(note), Qt::RightButton);
    ASSERT_TRUE(waitShown(itemMenu));
    EXPECT_EQ(find("menuHeader")->property("text").toString(), "Note · Todo");
    for (const char* hidden : {"menuEntry_toggleDone", "menuEntry_toggleWaiting", "menuEntry_today"})
        EXPECT_FALSE(find(hidden)->isVisible()) << hidden;
    EXPECT_EQ(find("menuEntry_toggleKind")->property("text").toString(), "To Task");
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("home_item_menu_note")));

    // "Open" goes out like a tap on the title.
    QSignalSpy opened(list(), SIGNAL(itemOpened(QString)));
    clickQuickItem(find("menuEntry_open"));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().first().toString().toStdString(), note.id);
}

TEST_F(ItemListView, DeleteFromTheMenuAsksNothing) {
    const Item item = add("Old task", ItemKind::task);
    ASSERT_TRUE(show());
    clickQuickItem(inRow(item, "moreButton"));
    QObject* itemMenu = menu("itemMenu");
    ASSERT_TRUE(itemMenu);
    ASSERT_TRUE(waitShown(itemMenu));
    EXPECT_EQ(find("menuEntry_delete")->property("destructive").toBool(), true);
    clickQuickItem(find("menuEntry_delete"));
    // Checked right after the click without answering any dialog, so a confirmation step added
    // later would fail here.
    EXPECT_FALSE(repo().getItem(item.id).has_value());
}

TEST_F(ItemListView, PersonPillTapAndMenu) {
    // Ana gets no phone number and Budi gets one; this is what decides between the two forms of
    // the pill's tap and menu below.
    const Person ana = repo().createPerson("Ana", "", "", {}, "", "");
    const Person budi = repo().createPerson("Budi", "081234567890", "", {}, "", "");
    const Item withAna = add("Ask Ana", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "", {"Ana"});
    const Item withBudi = add("Call Budi", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "", {"Budi"});
    ASSERT_TRUE(show());
    QSignalSpy edit(list(), SIGNAL(personEditRequested(QVariant)));

    // No number: the tap opens the editor to add one.
    clickQuickItem(inRow(withAna, "pill_person"));
    ASSERT_EQ(edit.count(), 1);
    // The signal carries the whole person as a map, so the id is picked out of it.
    EXPECT_EQ(edit.first().first().toMap()["id"].toString().toStdString(), ana.id);

    // A right click on the pill opens the person's menu, not the item's.
    clickQuickItem(inRow(withAna, "pill_person"), Qt::RightButton);
    QObject* personMenu = menu("personMenu");
    ASSERT_TRUE(personMenu);
    ASSERT_TRUE(waitShown(personMenu));
    const QObject* itemMenu = menu("itemMenu");
    // The item menu is created when it first opens, so it may still be null here. Null and hidden
    // both count as not open.
    EXPECT_FALSE(itemMenu && itemMenu->property("visible").toBool());
    for (const char* hidden : {"personEntry_whatsApp", "personEntry_call", "personEntry_copyNumber"})
        EXPECT_FALSE(find(hidden)->isVisible()) << hidden;
    EXPECT_EQ(find("personEntry_edit")->property("text").toString(), "Add Number");
    clickQuickItem(find("personEntry_edit"));
    // "Add Number" sends the same signal as the tap on the pill, so the count goes from one to
    // two.
    ASSERT_EQ(edit.count(), 2);

    clickQuickItem(inRow(withBudi, "pill_person"), Qt::RightButton);
    // The menu object found for Ana is used again for Budi, with its entries now following his
    // number.
    ASSERT_TRUE(waitShown(personMenu));
    for (const char* shown : {"personEntry_whatsApp", "personEntry_call", "personEntry_copyNumber"})
        EXPECT_TRUE(find(shown)->isVisible()) << shown;
    EXPECT_EQ(find("personEntry_edit")->property("text").toString(), "Edit");
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("home_person_menu")));
    clickQuickItem(find("personEntry_copyNumber"));
    EXPECT_EQ(fixture.clipboard->text(), "+62 812-3456-7890");
    // The number is already normalised when the person is created: the leading 0 of "081234567890"
    // becomes the country code 62. The copied text is formatted from that, with a plus sign and
    // groups.
    EXPECT_EQ(budi.phone, "6281234567890");
}

TEST_F(ItemListView, AttachmentWithoutCopyToastsUnavailable) {
    const Item item = add("Scan", ItemKind::task);
    repo().addAttachment("att-1", item.id, "scan.pdf", std::nullopt, "application/pdf", 10, "abc", "");
    // Uploaded, but added with an empty local path, so opening it depends on a fetch, which brings
    // no file here.
    repo().markAttachmentUploaded("att-1", "minio/scan.pdf", "abc");
    ASSERT_TRUE(show());
    QSignalSpy previews(list(), SIGNAL(previewRequested(QString,QString)));
    clickQuickItem(inRow(item, "pill_attachment"));
    // The answer to the tap arrives through the event loop, so the toast is waited for and not
    // read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().toast().has_value(); }));
    EXPECT_EQ(store().toast()->message, "File unavailable (check Host)");
    // The toast only informs: it offers no undo, since nothing was changed.
    EXPECT_FALSE(store().toast()->undoItemId.has_value());
    EXPECT_EQ(previews.count(), 0);
}

// A right click on any of a row's controls (a pill without a menu of its own included) opens the
// row's menu and nothing else: no item opened, no task done, no link followed.
TEST_F(ItemListView, ARightClickOnARowsControlsOpensTheRowsMenuOnly) {
    const Item item = add("Read https://www.example.com/a", ItemKind::task);
    ASSERT_TRUE(show());
    QSignalSpy opened(list(), SIGNAL(itemOpened(QString)));
    for (const char* control : {"titleButton", "checkbox", "pill_link"}) {
        SCOPED_TRACE(control);
        clickQuickItem(inRow(item, control), Qt::RightButton);
        QObject* itemMenu = nullptr;
        // In the first round the menu does not exist before the click, so it is looked up again
        // until it appears; later rounds find it at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (itemMenu = menu("itemMenu")) != nullptr; }));
        ASSERT_TRUE(waitShown(itemMenu));
        EXPECT_EQ(opened.count(), 0);
        EXPECT_EQ(repo().getItem(item.id)->status, ItemStatus::todo);
        EXPECT_TRUE(fixture.urlOpener->opened.isEmpty());
        // Closed and waited for before the next control, because an open menu would receive the
        // next click or pass for the new one.
        QMetaObject::invokeMethod(itemMenu, "close");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !itemMenu->property("visible").toBool(); }));
    }
}

TEST_F(ItemListView, LinkPillOpensTheLink) {
    const Item item = add("Read https://www.example.com/a", ItemKind::task);
    ASSERT_TRUE(show());
    clickQuickItem(inRow(item, "pill_link"));
    ASSERT_EQ(fixture.urlOpener->opened.size(), 1);
    // The full address is opened, path included, although the pill's label shortens links to the
    // host.
    EXPECT_EQ(fixture.urlOpener->opened.first(), QUrl("https://www.example.com/a"));
    EXPECT_FALSE(store().toast().has_value());
}

TEST_F(ItemListView, F5RefreshesUnderTheIndicator) {
    add("Something", ItemKind::task);
    ASSERT_TRUE(show());
    auto* model = list()->property("listModel").value<ItemsScrollListModel*>();
    QSignalSpy refreshing(model, &ItemsScrollListModel::refreshingChanged);
    QTest::keyClick(harness.window(), Qt::Key_F5);
    // The flag changes twice in a refresh, once on and once off. Two changes with the flag now
    // down mean that a run started and ended; checking the flag alone would also pass if F5 did
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshing.count() >= 2; }));
    EXPECT_FALSE(model->refreshing());
}

// Links reach the desktop only through the opener's allow-list; anything else is refused aloud.
TEST(ItemListLinks, OnlyAllowedLinksOpen) {
    StoreFixture f;
    ItemsScrollListModel model;
    model.setStore(&f.store());
    // `scheme` matters for refused links alone, where it is the end of the expected console line;
    // it stays empty for those that open.
    struct Case {
        const char* link;
        bool opens;
        const char* scheme;
    } cases[] = {
        {"https://b.org", true, ""},
        {"maps://?ll=-6.2,106.8&q=Kantor", true, ""},
        {"javascript:alert(1)", false, "javascript"},
        {"file:///x", false, "file"},
        {"myapp://open", false, "myapp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Opened links, console lines and the toast outlive a round, so they are cleared to keep
        // one case from answering for the next.
        f.urlOpener->opened.clear();
        f.console->lines.clear();
        f.store().setToast(std::nullopt);
        model.openLink(QString::fromLatin1(c.link));
        EXPECT_EQ(f.urlOpener->opened.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_FALSE(f.store().toast().has_value());
            // A maps link does open, but under another scheme: it is rewritten before it reaches
            // the opener.
            EXPECT_NE(f.urlOpener->opened.first().scheme(), "maps");
        } else {
            ASSERT_TRUE(f.store().toast().has_value());
            EXPECT_EQ(f.store().toast()->message, "Cannot open link");
            // The console line names the scheme but not the link, so what an address contains
            // stays out of the log.
            EXPECT_EQ(f.console->lines, QStringList{QStringLiteral("[Quillet openURL error] ") + c.scheme});
        }
    }
}

TEST(ItemListCaption, FollowsFilterAndSearch) {
    StoreFixture f;
    AppStore& store = f.store();
    store.repo().createGoal("Work", {}, std::nullopt, "");
    // Needed before the loop, which takes the first entry of the store's goals and would find none
    // without the reload.
    store.reloadAll();
    ItemsScrollListModel model;
    model.setStore(&store);
    // Today's caption needs the Today filter and an empty search: with "ana" typed the rows are
    // search results, so it reads plain "Notes".
    struct Case {
        PillFilter filter;
        const char* search;
        bool goalOpen;
        const char* caption;
    } cases[] = {
        {PillFilter::today, "", false, "Today's notes"},
        {PillFilter::today, "ana", false, "Notes"},
        {PillFilter::all, "", false, "Notes"},
        {PillFilter::done, "", false, "Notes"},
        // Opening a goal leaves the filter as it was.
        {PillFilter::today, "", true, "Today's notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // Set anew for each case, as the store is shared by all of them. The case that opens a
        // goal stands last, so no other case runs with a goal open.
        store.selectFilter(c.filter);
        if (c.goalOpen) store.selectGoal(QString::fromStdString(store.goals().front().id));
        store.setSearchQuery(QString::fromLatin1(c.search));
        EXPECT_EQ(model.notesCaption(), c.caption);
    }
}

// A path previews the file; nothing toasts; every tap fetches anew.
TEST(ItemListPreview, EachTapFetchesTheLatestCopy) {
    StoreFixture f;
    auto backend = std::make_shared<FakeSyncBackend>();
    // The test keeps its own pointer to the backend, so it can change the answer between taps and
    // count the fetches afterwards.
    f.syncBackend = backend;
    AppStore& store = f.store();
    store.selectFilter(PillFilter::all);
    const Item item =
        store.repo().createItem("Scan", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
    store.repo().addAttachment("att-1", item.id, "scan.pdf", std::nullopt, "application/pdf", 10, "", "");
    store.reloadAll();
    ItemsScrollListModel model;
    model.setStore(&store);
    QSignalSpy previews(&model, &ItemsScrollListModel::previewRequested);

    // No file exists at this path. That is enough here, because the test checks that the path is
    // handed on, not that it can be read.
    backend->fetchAnswer = [](const Attachment&) {
        return std::optional<QString>("/tmp/cache/att-1_scan.pdf");
    };
    // Two taps without waiting in between: they must not be merged, and the first result must not
    // be reused, so two fetches and two previews are expected.
    model.tapAttachment(QString::fromStdString(item.id), "att-1");
    model.tapAttachment(QString::fromStdString(item.id), "att-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return previews.count() == 2; }));
    EXPECT_EQ(previews.first().at(0).toString(), "att-1");
    EXPECT_EQ(previews.first().at(1).toString(), "/tmp/cache/att-1_scan.pdf");
    EXPECT_EQ(backend->fetches.size(), 2u);
    EXPECT_FALSE(store.toast().has_value());

    // An empty answer means that no copy could be had. The tap then ends in a toast, and the
    // preview count stays at the two from before.
    backend->fetchAnswer = [](const Attachment&) { return std::optional<QString>(); };
    model.tapAttachment(QString::fromStdString(item.id), "att-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.toast().has_value(); }));
    EXPECT_EQ(store.toast()->message, "File unavailable (check Host)");
    EXPECT_EQ(previews.count(), 2);
}
