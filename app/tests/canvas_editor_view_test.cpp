// The item editor opened from the home screen, offscreen: clicks and keys on its controls, the
// writes they make, and pictures of its states. Any QML warning fails.
#include "entry/app_entry.h"
#include "models/home_view_model.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"

#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <quillet/item_patch.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Runs the editor inside the app's main window over a StoreFixture's store. A test writes its rows
// through the repository, calls open() once, sends clicks and keys, then checks both sides: QML
// properties for what is shown, stored() for what was written. Until open() has run, harness,
// window and home are null, so no other helper but stored() may come before it.
class CanvasEditorViewTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this helper, not the test that called it. The reload comes first
    // because the rows were written straight to the repository.
    void open(const Item& item) {
        f.store().reloadAll();
        harness = std::make_unique<QmlHarness>(&f.store());
        window = harness->load(mainQmlUrl());
        ASSERT_TRUE(window);
        // Has to be off before the item opens: settle() gives an animation no time to run, and a
        // popup's "opened" turns true only when its enter transition has ended.
        harness->find("homeView")->setProperty("animated", false);
        home = qobject_cast<HomeViewModel*>(harness->find("homeViewModel"));
        ASSERT_TRUE(home);
        home->openItemId(QString::fromStdString(item.id));
        settle();
        ASSERT_TRUE(isOpen("canvasCover"));
    }
    // The harness holds a pointer to the store, so it goes first. Declaring f before harness keeps
    // the same order in destruction.
    void TearDown() override { harness.reset(); }
    // Several rounds, because handling one event can post another. Timers that are not yet due
    // stay pending.
    void settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    QQuickItem* item(const QString& name) { return findQuickItem(window, name); }
    // Also false when no object has that name.
    bool isOpen(const QString& name) {
        QObject* p = harness->find(name);
        return p && p->property("opened").toBool();
    }
    void click(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        clickQuickItem(target);
        settle();
    }
    void screenshot(const QString& name) {
        settle();
        harness->saveScreenshot(QStringLiteral("canvas_editor_") + name);
    }
    // Asks the repository, not the editor. The item must exist, as value() throws on an empty
    // result.
    Item stored(const Item& item) { return f.store().repo().getItem(item.id).value(); }

    StoreFixture f;
    std::unique_ptr<QmlHarness> harness;
    QQuickWindow* window = nullptr;
    HomeViewModel* home = nullptr;
};

} // namespace

TEST_F(CanvasEditorViewTest, EmptyItemTitleReturnAndBack) {
    const Item created = f.store().repo().createItem("x", "x", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    // The local copy keeps the title "x"; from here on only its id counts.
    f.store().repo().updateItem(created.id, ItemPatch{.title = ""});
    open(created);
    EXPECT_FALSE(item("canvasAttachmentStrip")->isVisible());
    screenshot("empty");

    QQuickItem* title = item("canvasTitle");
    title->setProperty("text", "");
    title->forceActiveFocus();
    typeText(window, "Rapat");
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(title->property("text").toString(), "Rapat"); // Return inserts nothing
    EXPECT_EQ(stored(created).title, "Rapat");              // and writes at once
    EXPECT_FALSE(title->hasActiveFocus());
    screenshot("title_submitted");

    title->forceActiveFocus();
    // The scheduler is not advanced, so closing itself has to write the pending text.
    typeText(window, " pagi");
    click("canvasClose");
    EXPECT_EQ(stored(created).title, "Rapat pagi");
    EXPECT_FALSE(home->selectedItem());
}

TEST_F(CanvasEditorViewTest, PastedLineBreaksBecomeBlanks) {
    const Item created = f.store().repo().createItem("x", "x", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    open(created);
    QQuickItem* title = item("canvasTitle");
    title->forceActiveFocus();
    // Set as a property because a typed Return would submit the title instead of adding a line
    // break.
    title->setProperty("text", "a\nb");
    settle();
    EXPECT_EQ(title->property("text").toString(), "a b");
    // The title is neither submitted nor closed here, so the delayed save has to write it.
    f.scheduler->advance(550);
    EXPECT_EQ(stored(created).title, "a b");
}

TEST_F(CanvasEditorViewTest, EveryChipAndTheStrip) {
    AppStore& store = f.store();
    const Goal goal = store.repo().createGoal("Lari pagi", {}, std::nullopt, "");
    store.repo().createPerson("Budi", "081234567890", "", {}, "", "");
    // The goal is given by id, the person by name, and the last argument pins the item.
    const Item created = store.repo().createItem("Laporan bulanan", "Laporan", ItemKind::task, ItemStatus::waiting,
                                                 ItemPriority::urgent, "Isi catatan", std::string("2025-02-03"),
                                                 std::nullopt, {goal.id}, {"Budi"}, std::nullopt, {}, true);
    ASSERT_TRUE(store.addAttachment(QString::fromStdString(created.id), "laporan.pdf", "pdf", "application/pdf"));
    open(created);
    EXPECT_EQ(item("canvasDate")->property("text").toString(), "Mon, 3 Feb 2025");
    EXPECT_TRUE(item("canvasAttachmentStrip")->isVisible());
    QStringList chips;
    // Stops at the first number without a chip, so a gap in the numbering would cut the list
    // short.
    for (int i = 0; QQuickItem* chip = item(QStringLiteral("canvasChip_%1").arg(i)); ++i)
        chips << chip->property("text").toString();
    EXPECT_EQ(chips, QStringList({"#urgent", "#waiting", "#pin", "#Lari pagi", "@Budi"}));
    screenshot("chips");

    // Chip 4 is "@Budi". Its menu is closed with Escape before the next click, which an open menu
    // could take.
    clickQuickItem(item("canvasChip_4"), Qt::RightButton);
    settle();
    screenshot("person_menu");
    QTest::keyClick(window, Qt::Key_Escape);
    settle();

    click("canvasChip_1"); // #waiting
    EXPECT_EQ(stored(created).status, ItemStatus::todo);
    EXPECT_EQ(item("canvasChip_1")->property("text").toString(), "#pin");
}

TEST_F(CanvasEditorViewTest, DeleteRemovesTheItemWithoutSaving) {
    const Item created = f.store().repo().createItem("Hapus", "Hapus", ItemKind::task, ItemStatus::todo,
                                                     ItemPriority::normal);
    open(created);
    QQuickItem* title = item("canvasTitle");
    title->forceActiveFocus();
    // Leaves "Hapus saja" unsaved in the field. Undo bringing back "Hapus" shows that deleting did
    // not write it.
    typeText(window, " saja");
    click("canvasDelete");
    EXPECT_FALSE(f.store().repo().getItem(created.id));
    ASSERT_TRUE(f.store().toast());
    EXPECT_TRUE(f.store().toast()->message.startsWith("Deleted: "));
    EXPECT_TRUE(f.store().toast()->hasUndo());
    f.store().performUndo();
    EXPECT_EQ(stored(created).title, "Hapus");
}
