// The item editor opened from the home screen, offscreen: clicks and keys on its controls, the
// writes they make, and pictures of its states. Any QML warning fails.
#include "editor/blank_canvas_view_model.h"
#include "home/home_view_model.h"
#include "support/canvas_editor_fixture.h"
#include "support/quick_test_items.h"
#include "support/tab_walk.h"
#include "theme/theme.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <quillet/item_patch.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Each test seeds the store through f.store(), opens the item with open(), acts on controls looked
// up by object name, and compares what they show with what stored() reads back. Keys go to the
// window, so a test first puts the focus where the typing should land, or checks that the editor
// has already put it there. The helpers below answer which control has the focus and which item is
// the body.
class CanvasEditorViewTest : public CanvasEditorFixture {
protected:
    CanvasEditorViewTest() : CanvasEditorFixture(QStringLiteral("canvas_editor_")) {}
    // Null counts as unfocused, so a failed lookup or cast passed in here fails the expectation
    // instead of being dereferenced.
    bool hasFocus(QQuickItem* target) { return target && target->hasActiveFocus(); }
    // The body view (its TextEdit carries the same name).
    QQuickItem* bodyView() {
        // The search by name finds the TextEdit as well as the view around it. Only the view has a
        // textEdit property; for an item without one, property() returns an invalid QVariant and
        // the loop moves on.
        for (QQuickItem* candidate : canvas()->findChildren<QQuickItem*>("canvasBody"))
            if (candidate->property("textEdit").isValid()) return candidate;
        return nullptr;
    }
};

} // namespace

TEST_F(CanvasEditorViewTest, EmptyItemTitleReturnAndBack) {
    const Item created = f.store().repo().createItem("x", "x", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    // Only the title is named in the patch, so its other members keep their defaults. The editor
    // then opens on an item whose stored title is empty, which the placeholder check needs.
    f.store().repo().updateItem(created.id, ItemPatch{.title = ""});
    open(created);
    EXPECT_FALSE(item("canvasAttachmentStrip")->isVisible());
    screenshot("empty");

    QQuickItem* title = item("canvasTitle");
    EXPECT_EQ(title->property("placeholderText").toString(), "Title...");
    title->setProperty("text", "");
    title->forceActiveFocus();
    typeText(window, "Rapat");
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(title->property("text").toString(), "Rapat"); // Return inserts nothing
    // The test does not advance f.scheduler before this read, unlike the pasted title's test, so a
    // write that waited for the scheduler would not be expected here yet.
    EXPECT_EQ(stored(created).title, "Rapat");              // and writes at once
    EXPECT_FALSE(title->hasActiveFocus());
    QQuickItem* body = bodyView();
    ASSERT_TRUE(body);
    EXPECT_TRUE(hasFocus(body->property("textEdit").value<QQuickItem*>())); // the caret went on to the body
    screenshot("title_submitted");

    title->forceActiveFocus();
    // These keys extend "Rapat" and the editor is closed straight after them, so closing itself
    // has to write the edit that is still pending.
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
    // Setting the property delivers the line break inside one change of the text, as a paste does.
    // Typing could not, since Return submits the title instead of inserting anything.
    title->setProperty("text", "a\nb");
    settle();
    EXPECT_EQ(title->property("text").toString(), "a b");
    // This edit is neither submitted nor closed, so the scheduler has to move on before the stored
    // title is compared.
    f.scheduler->advance(550);
    EXPECT_EQ(stored(created).title, "a b");
}

TEST_F(CanvasEditorViewTest, EveryChipAndTheStrip) {
    AppStore& store = f.store();
    const Goal goal = store.repo().createGoal("Lari pagi", {}, std::nullopt, "");
    store.repo().createPerson("Budi", "081234567890", "", {}, "", "");
    // The item has a value for every kind of chip: urgent, waiting, a goal, a person and, through
    // the last argument, the pin. The goal is linked by its id, the person by name.
    const Item created = store.repo().createItem("Laporan bulanan", "Laporan", ItemKind::task, ItemStatus::waiting,
                                                 ItemPriority::urgent, "Isi catatan", std::string("2025-02-03"),
                                                 std::nullopt, {goal.id}, {"Budi"}, std::nullopt, {}, true);
    ASSERT_TRUE(store.addAttachment(QString::fromStdString(created.id), "laporan.pdf", "pdf", "application/pdf"));
    open(created);
    EXPECT_EQ(item("canvasDate")->property("text").toString(), "Mon, 3 Feb 2025");
    EXPECT_TRUE(item("canvasAttachmentStrip")->isVisible());
    QStringList chips;
    // Chips are numbered from 0 without gaps, and the first index that item() cannot find ends the
    // loop. The comparison below therefore checks the number of chips and their order as well as
    // their texts.
    for (int i = 0; QQuickItem* chip = item(QStringLiteral("canvasChip_%1").arg(i)); ++i)
        chips << chip->property("text").toString();
    EXPECT_EQ(chips, QStringList({"#urgent", "#waiting", "#pin", "#Lari pagi", "@Budi"}));
    screenshot("chips");

    // Index 4 is "@Budi", the last of the five chips listed above.
    clickQuickItem(item("canvasChip_4"), Qt::RightButton);
    settle();
    EXPECT_TRUE(item("personEntry_unlink")->isVisible());
    screenshot("person_menu");
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    // A closed menu may have destroyed its entry or only hidden it; both count as closed, and the
    // first operand keeps a missing entry from being dereferenced.
    EXPECT_FALSE(item("personEntry_unlink") && item("personEntry_unlink")->isVisible());

    // From the keyboard: a chip takes the focus, the menu key opens its menu.
    item("canvasChip_4")->forceActiveFocus(Qt::TabFocusReason);
    settle();
    screenshot("chip_focused");
    QTest::keyClick(window, Qt::Key_Menu);
    settle();
    EXPECT_TRUE(item("personEntry_unlink")->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    settle();

    click("canvasChip_1"); // #waiting
    EXPECT_EQ(stored(created).status, ItemStatus::todo);
    // Clearing the status removes its chip and the later ones move up: "#pin" was at index 2 and
    // now answers to index 1.
    EXPECT_EQ(item("canvasChip_1")->property("text").toString(), "#pin");
}

// A right click, a long press and the menu key on a chip open its menu, when it has one, and run
// nothing else: no WhatsApp for a person with a phone, no editor over the menu for one without,
// no cleared field for a chip without a menu.
TEST_F(CanvasEditorViewTest, AChipsMenuTriggersRunNothingElse) {
    AppStore& store = f.store();
    // Ana has a phone number and Andi an empty one, so the loop below covers both things a plain
    // click on a person can do.
    store.repo().createPerson("Ana", "081234567890", "", {}, "", "");
    store.repo().createPerson("Andi", "", "", {}, "", "");
    const Item created = store.repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo,
                                                 ItemPriority::urgent, "", std::nullopt, std::nullopt, {},
                                                 {"Ana", "Andi"});
    open(created);
    // Without the animation, an editor that opened by mistake is already open when isOpen() is
    // asked after settle().
    harness->find("canvasPersonEditor")->setProperty("animated", false);
    // Looks a chip up by its text, so the tests need not know its position. Returns null once the
    // numbering runs out.
    const auto chip = [&](const QString& text) -> QQuickItem* {
        for (int i = 0; QQuickItem* candidate = item(QStringLiteral("canvasChip_%1").arg(i)); ++i)
            if (candidate->property("text").toString() == text) return candidate;
        return nullptr;
    };
    // The menu's state is read from its unlink entry: missing or hidden means closed.
    const auto menuOpen = [&] {
        QQuickItem* unlink = item("personEntry_unlink");
        return unlink && unlink->isVisible();
    };

    // One way of asking for a chip's menu; the name goes into the failure trace. The lambdas
    // capture by reference, so they must not outlive this test's body.
    struct Trigger {
        const char* name;
        std::function<void(QQuickItem*)> run;
    };
    const std::vector<Trigger> triggers{
        {"right click", [&](QQuickItem* target) { clickQuickItem(target, Qt::RightButton); }},
        // The button's own hold timer runs on real time; its signal is what it would send.
        {"long press", [&](QQuickItem* target) { QMetaObject::invokeMethod(target, "pressAndHold"); }},
        {"menu key",
         [&](QQuickItem* target) {
             // The Tab reason gives the chip the focus as keyboard traversal would, which is how a
             // user gets to press the menu key on it.
             target->forceActiveFocus(Qt::TabFocusReason);
             QTest::keyClick(window, Qt::Key_Menu);
         }},
    };
    for (const Trigger& t : triggers) {
        SCOPED_TRACE(t.name);
        for (const QString text : {"@Ana", "@Andi", "#urgent"}) {
            SCOPED_TRACE(text.toStdString());
            // Looked up anew in each round, so no pointer is kept across the opening and closing
            // of a menu.
            QQuickItem* target = chip(text);
            ASSERT_TRUE(target);
            t.run(target);
            settle();
            // Only the person chips have a menu. For "#urgent" the same trigger must leave it
            // closed.
            EXPECT_EQ(menuOpen(), text.startsWith('@'));
            EXPECT_TRUE(f.urlOpener->opened.isEmpty());
            EXPECT_FALSE(isOpen("canvasPersonEditor"));
            // A plain click on "#urgent" would reset the priority to normal, so an unchanged value
            // shows that the trigger did not count as a click.
            EXPECT_EQ(stored(created).priority, ItemPriority::urgent);
            if (std::string(t.name) == "right click" && text == "@Andi") screenshot("person_menu_without_phone");
            // Escape is sent only to an open menu. After "#urgent" there is none, and the key
            // would close the whole editor, leaving the next rounds without chips.
            if (menuOpen()) QTest::keyClick(window, Qt::Key_Escape);
            settle();
            // A menu left open would make the next round's menuOpen() true whatever its trigger
            // did, so the test stops here instead.
            ASSERT_FALSE(menuOpen());
        }
    }

    // The menu is on top and takes its own clicks: "Add Number" opens the editor for Andi.
    clickQuickItem(chip("@Andi"), Qt::RightButton);
    settle();
    ASSERT_TRUE(menuOpen());
    click("personEntry_edit");
    EXPECT_FALSE(menuOpen());
    EXPECT_TRUE(isOpen("canvasPersonEditor"));
    EXPECT_TRUE(f.urlOpener->opened.isEmpty());
}

// A title the store changes while the field has the focus shows once the focus leaves; the caret
// is drawn in the accent colour, as the body's is.
TEST_F(CanvasEditorViewTest, TitleTakesAChangeFromOutsideWhenTheFocusLeavesAndHasAnAccentCaret) {
    const Item created = f.store().repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo,
                                                     ItemPriority::normal, "isi");
    open(created);
    QQuickItem* title = item("canvasTitle");
    QQuickItem* bodyText = bodyView()->property("textEdit").value<QQuickItem*>();
    title->forceActiveFocus(Qt::MouseFocusReason);
    settle();
    // The change goes through the view model and not through the field, so the field's text and
    // the model's differ until the focus moves.
    vm()->setTitleText("Rapat pagi");
    settle();
    EXPECT_EQ(title->property("text").toString(), "Rapat"); // not while it has the focus
    clickQuickItem(bodyText);
    settle();
    ASSERT_TRUE(hasFocus(bodyText));
    EXPECT_EQ(title->property("text").toString(), "Rapat pagi");
    // Losing the focus must not write the field's old "Rapat" back over the newer title; the model
    // has to keep the outside value.
    EXPECT_EQ(vm()->titleText(), "Rapat pagi");

    // A caret that does not blink, so the picture always has it; after the text, on the canvas.
    struct SteadyCaret {
        // Member initializers run before the constructor's body, so this saves the old flash time
        // before it is set to 0.
        int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        SteadyCaret() { QGuiApplication::styleHints()->setCursorFlashTime(0); }
        // Style hints belong to the application, not to this window. Restoring them in the
        // destructor also covers an early return from a failed assertion, so later tests keep a
        // blinking caret.
        ~SteadyCaret() { QGuiApplication::styleHints()->setCursorFlashTime(flashTime); }
    } steady;
    title->forceActiveFocus(Qt::MouseFocusReason);
    title->setProperty("cursorPosition", title->property("length").toInt());
    settle();
    const QRectF caret = title->property("cursorRectangle").toRectF();
    // A caret is very thin, so the sample is taken half a unit in from its left edge and halfway
    // down, which keeps it off the borders.
    const QPointF inCaret = title->mapToScene(QPointF(caret.left() + 0.5, caret.center().y()));
    const QImage picture = window->grabWindow();
    // The grabbed image is measured in device pixels and the scene in logical ones. With a ratio
    // of 2, the scene point (40.5, 20) is the pixel (81, 40).
    const QPoint pixel = (inCaret * picture.devicePixelRatio()).toPoint();
    // name() gives "#rrggbb", which leaves alpha out of the comparison and makes a mismatch
    // readable in the test's output.
    EXPECT_EQ(QColor(picture.pixel(pixel)).name().toStdString(), themePalette().qlAccent.name().toStdString())
        << pixel.x() << "," << pixel.y();
    screenshot("title_caret");
}

TEST_F(CanvasEditorViewTest, DeleteRemovesTheItemWithoutSaving) {
    const Item created = f.store().repo().createItem("Hapus", "Hapus", ItemKind::task, ItemStatus::todo,
                                                     ItemPriority::normal);
    open(created);
    QQuickItem* title = item("canvasTitle");
    title->forceActiveFocus();
    // Leaves an unsaved edit in the title at the moment of deletion, which the check after the
    // undo depends on.
    typeText(window, " saja");
    click("canvasDelete");
    EXPECT_FALSE(f.store().repo().getItem(created.id));
    // Asserted, not expected, because the next lines dereference the toast.
    ASSERT_TRUE(f.store().toast());
    EXPECT_TRUE(f.store().toast()->message.startsWith("Deleted: "));
    EXPECT_TRUE(f.store().toast()->hasUndo());
    f.store().performUndo();
    // The undo brings back "Hapus" and not "Hapus saja": the pending edit was written neither
    // before the deletion nor after it.
    EXPECT_EQ(stored(created).title, "Hapus");
}

TEST_F(CanvasEditorViewTest, TopBarButtonsAndTheDateOpenTheirSheetsOverTheCover) {
    const Item created = f.store().repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo,
                                                     ItemPriority::normal, "", std::string("2025-02-03"));
    open(created);
    // The sheets belong to these two presentation objects. With their animations off, isOpen() can
    // be asked right after a click or an Escape.
    harness->find("canvasPlaceAndPersonPresentations")->setProperty("animated", false);
    harness->find("canvasAttachmentPresentations")->setProperty("animated", false);

    // Each sheet closes on Escape and leaves the editor open.
    struct Sheet {
        const char* button;
        const char* sheet;
    };
    for (const Sheet& s : std::vector<Sheet>{{"canvasPersonButton", "personPickerSheet"},
                                             {"canvasLocationButton", "locationPickerSheet"},
                                             {"canvasDate", "datePopoverSheet"}}) {
        click(s.button);
        EXPECT_TRUE(isOpen(s.sheet)) << s.button;
        if (std::string(s.button) == "canvasPersonButton") {
            // Opened from the top bar, the picker starts with an empty search.
            EXPECT_EQ(vm()->placeAndPersonActions()->personPickerInitialQuery(), "");
            screenshot("person_sheet");
        }
        QTest::keyClick(window, Qt::Key_Escape);
        settle();
        EXPECT_FALSE(isOpen(s.sheet)) << s.button;
        EXPECT_TRUE(isOpen("canvasCover")) << s.button;
    }
    // The view model's flags must be down too. A sheet that hid itself but left its flag set would
    // pass the isOpen() checks above.
    EXPECT_FALSE(vm()->placeAndPersonActions()->showPersonSheet());
    EXPECT_FALSE(vm()->placeAndPersonActions()->showLocationSheet());

    struct Entry {
        const char* name;
        Qt::MouseButton opensWith;
        // Asked after the entry is clicked: true if the click reached the attachment controller
        // or, for the camera, the toast.
        std::function<bool()> requested;
    };
    CanvasAttachmentController* attachments = vm()->attachments();
    f.camera->available = false; // the camera entry then only toasts
    const std::vector<Entry> entries{
        {"canvasAttachFiles", Qt::LeftButton, [&] { return attachments->showFileImporter(); }},
        {"canvasAttachPhotos", Qt::RightButton, [&] { return attachments->showPhotosPicker(); }},
        {"canvasAttachCamera", Qt::LeftButton,
         [&] { return f.store().toast() && f.store().toast()->message == QStringLiteral("Camera unavailable"); }},
    };
    for (const Entry& e : entries) {
        // The rounds differ in mouse button, so between them they show that a left and a right
        // click both open the menu.
        clickQuickItem(item("canvasAttachButton"), e.opensWith);
        settle();
        // The entry can only be clicked in an open menu, so the round cannot go on without it.
        ASSERT_TRUE(harness->find("canvasAttachMenu")->property("opened").toBool()) << e.name;
        // The camera's round opens with the left button too; the name check limits the picture to
        // a single round.
        if (e.opensWith == Qt::LeftButton && std::string(e.name) == "canvasAttachFiles") screenshot("attach_menu");
        click(e.name);
        EXPECT_TRUE(e.requested()) << e.name;
        EXPECT_FALSE(harness->find("canvasAttachMenu")->property("opened").toBool()) << e.name;
    }
}

TEST_F(CanvasEditorViewTest, LoadingUntilTheItemIsFoundAndWhileAFileIsFetched) {
    const Item created = f.store().repo().createItem("Laporan", "Laporan", ItemKind::task, ItemStatus::todo,
                                                     ItemPriority::normal);
    ASSERT_TRUE(f.store().addAttachment(QString::fromStdString(created.id), "laporan.pdf", "pdf", "application/pdf"));
    open(created);
    EXPECT_FALSE(item("canvasLoading")->isVisible());
    EXPECT_FALSE(item("canvasLoadingAttachment")->isVisible());
    // The same cover is reused below for another item, so the first one is closed before that.
    click("canvasClose");

    // An item the store does not know (yet): the top bar and a spinner, nothing to type into.
    QObject* cover = harness->find("canvasCover");
    // Sets the cover's item directly instead of going through the home screen, with a map that
    // holds nothing but an id no stored item has. The editor therefore has no item to show and has
    // to stay in its loading state.
    cover->setProperty("shownItem", QVariantMap{{"id", "not-yet-known"}});
    QMetaObject::invokeMethod(cover, "open");
    settle();
    ASSERT_TRUE(isOpen("canvasCover"));
    EXPECT_TRUE(item("canvasLoading")->isVisible());
    EXPECT_FALSE(item("canvasTitle")->isVisible());
    EXPECT_FALSE(item("canvasDelete")->isEnabled());
    screenshot("loading");
    click("canvasClose");
    EXPECT_FALSE(isOpen("canvasCover"));
}

TEST_F(CanvasEditorViewTest, AnOpenedEditorTakesTheKeyboardAtTheEndOfTheBody) {
    const Item created = f.store().repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo,
                                                     ItemPriority::normal, "isi");
    open(created);
    QQuickItem* body = bodyView();
    QQuickItem* bodyText = body ? body->property("textEdit").value<QQuickItem*>() : nullptr;
    ASSERT_TRUE(bodyText);
    EXPECT_TRUE(hasFocus(bodyText));
    // No control is focused by hand before this, so the keys land wherever opening the editor put
    // the caret. At the start of the text they would give " lagiisi" instead of "isi lagi".
    typeText(window, " lagi");
    settle();
    EXPECT_EQ(vm()->bodyText(), "isi lagi");
    EXPECT_EQ(vm()->titleText(), "Rapat");
}

TEST_F(CanvasEditorViewTest, TabGoesTitleDateBodyTopBarAndEscapeSavesAndCloses) {
    const Item created = f.store().repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo,
                                                     ItemPriority::normal, "isi");
    open(created);
    QQuickItem* title = item("canvasTitle");
    title->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(hasFocus(item("canvasDate")));
    EXPECT_EQ(title->property("text").toString(), "Rapat"); // no tab typed into the title
    QTest::keyClick(window, Qt::Key_Tab);
    settle();
    QQuickItem* body = bodyView();
    QQuickItem* bodyText = body ? body->property("textEdit").value<QQuickItem*>() : nullptr;
    EXPECT_TRUE(hasFocus(bodyText));
    // Then the accessory bar's keys under the body.
    for (const char* key : {"slash", "attach", "kontak", "lokasi", "check", "bullet", "h2", "bold", "italic", "code",
                            "rapi", "dismissKeyboard"}) {
        // One Tab for each key, so the list above is also the order being tested: a control that
        // is skipped, added or moved fails from that key on.
        QTest::keyClick(window, Qt::Key_Tab);
        settle();
        EXPECT_TRUE(hasFocus(item(key))) << key;
    }
    EXPECT_EQ(vm()->bodyText(), "isi"); // no tab typed into the body
    QTest::keyClick(window, Qt::Key_Tab);
    settle();
    // The object name belongs to a wrapper in the top bar. The item that takes the focus is the
    // one in its control property, so the focus checks on these buttons go through it.
    QQuickItem* back = item("canvasClose")->property("control").value<QQuickItem*>();
    EXPECT_TRUE(hasFocus(back));
    screenshot("back_focused");
    for (const char* next : {"canvasAutoFormat", "canvasPersonButton", "canvasLocationButton", "canvasAttachButton",
                             "canvasDelete"}) {
        QTest::keyClick(window, Qt::Key_Tab);
        settle();
        EXPECT_TRUE(hasFocus(item(next)->property("control").value<QQuickItem*>())) << next;
    }
    // The order is a ring: Tab from the last top bar button comes back to the title.
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(title));
    // Three steps back from the title pass the delete button and the attach button and end on the
    // location button, which shows that the ring also closes backwards.
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    settle();
    EXPECT_TRUE(hasFocus(item("canvasLocationButton")->property("control").value<QQuickItem*>()));
    // Starts again from the body, whose text field must let Shift+Tab through to the date, and
    // from there to the title.
    bodyText->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(hasFocus(item("canvasDate")));
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(hasFocus(title));

    // End puts the caret behind "Rapat" wherever the focus change left it, so the typed text is
    // appended.
    QTest::keyClick(window, Qt::Key_End);
    typeText(window, " pagi");
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(isOpen("canvasCover"));
    EXPECT_FALSE(home->selectedItem());
    EXPECT_EQ(stored(created).title, "Rapat pagi");
}

// The date from the keyboard alone: Tab from the title reaches the date, Return or Space opens the
// sheet on the calendar with the item's day ringed, the arrows move a day or a week (Page Up and
// Page Down a month, the shown month following), and Return or Space picks the ringed day.
TEST_F(CanvasEditorViewTest, TheKeyboardOpensTheDateSheetAndPicksADay) {
    const Item created = f.store().repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo,
                                                     ItemPriority::normal, "", std::string("2025-02-03"));
    open(created);
    // Each case starts on 3 February 2025. Right, Right, Down is 3 + 1 + 1 + 7 = 12 February. Up
    // goes back seven days to 27 January. Page Down gives 3 March, and Left then 2 March. Four
    // times Left passes 2 and 1 February and 31 January and ends on 30 January.
    const struct Case {
        Qt::Key opens;
        std::vector<Qt::Key> moves;
        Qt::Key picks;
        const char* ringed;
        // A day's object name has only its number, so the month's title is needed to tell, for
        // example, 27 January from 27 February.
        const char* month;
        const char* stored;
    } cases[] = {
        {Qt::Key_Return, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down}, Qt::Key_Return, "dateDay_12", "February 2025",
         "2025-02-12"},
        {Qt::Key_Space, {Qt::Key_Up}, Qt::Key_Space, "dateDay_27", "January 2025", "2025-01-27"},
        {Qt::Key_Return, {Qt::Key_PageDown, Qt::Key_Left}, Qt::Key_Enter, "dateDay_2", "March 2025", "2025-03-02"},
        {Qt::Key_Return, {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}, Qt::Key_Return, "dateDay_30",
         "January 2025", "2025-01-30"},
    };
    // Names the day that shows the focus ring. With no ring, or more than one, it returns the
    // count as text, such as "0 rings", which matches no day and explains the failure.
    const auto ringedDay = [&]() -> QString {
        const QList<QQuickItem*> rings = shownFocusRings(window);
        if (rings.size() != 1) return QStringLiteral("%1 rings").arg(rings.size());
        // The ring is drawn somewhere inside the day's item, so the search climbs through the
        // parents to the first one named as a day.
        for (QQuickItem* at = rings.first(); at; at = at->parentItem())
            if (at->objectName().startsWith("dateDay_")) return at->objectName();
        // The single ring is not on a day: describe the item it sits in, so the failure message
        // says where the focus went.
        return rings.first()->parentItem() ? describeItem(rings.first()->parentItem()) : QString();
    };
    int shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The editor stays open through all cases and the previous one has stored its own date, so
        // the starting day is put back.
        ASSERT_TRUE(f.store().setItemDate(created.id, std::string("2025-02-03")));
        // The date was written straight to the store; the open editor reads the item again so that
        // the sheet starts from that day.
        vm()->rereadItem();
        item("canvasTitle")->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Tab);
        settle();
        ASSERT_TRUE(hasFocus(item("canvasDate")));
        QTest::keyClick(window, c.opens);
        settle();
        ASSERT_TRUE(isOpen("datePopoverSheet"));
        // The calendar as a whole holds the focus, and the ring only marks a day within it, so
        // both are checked.
        EXPECT_TRUE(item("dateCalendar")->hasActiveFocus());
        EXPECT_EQ(ringedDay(), "dateDay_3");
        for (const Qt::Key move : c.moves) QTest::keyClick(window, move);
        settle();
        EXPECT_EQ(ringedDay(), c.ringed);
        EXPECT_EQ(item("dateMonthTitle")->property("text").toString(), c.month);
        EXPECT_EQ(stored(created).targetDate, "2025-02-03"); // moving picks nothing
        // The counter goes up in every case, so only the first one takes the picture.
        if (shown++ == 0) screenshot("date_sheet_keyboard_day");
        QTest::keyClick(window, c.picks);
        settle();
        EXPECT_EQ(stored(created).targetDate, c.stored);
        EXPECT_FALSE(isOpen("datePopoverSheet"));
    }
}

// The header's chips from the keyboard: Tab reaches each after the date, with its ring, and Space
// or Return runs it as a click does: a field's chip clears its field, a person's opens WhatsApp.
TEST_F(CanvasEditorViewTest, SpaceOrReturnRunsEachHeaderChip) {
    AppStore& store = f.store();
    const Goal goal = store.repo().createGoal("Lari pagi", {}, std::nullopt, "");
    store.repo().createPerson("Budi", "081234567890", "", {}, "", "");
    const Item created = store.repo().createItem("Laporan", "Laporan", ItemKind::task, ItemStatus::waiting,
                                                 ItemPriority::urgent, "", std::nullopt, std::nullopt, {goal.id},
                                                 {"Budi"}, std::nullopt, {}, true);
    open(created);
    // The cases run in the order of the chips. Each of the first four removes its own chip, which
    // makes the next case's chip the first one after the date.
    const struct Case {
        const char* chip;
        Qt::Key key;
        // Gets the item as stored after the key press. The case for "@Budi" ignores it, because
        // opening a chat shows in the URL opener and not in the item.
        std::function<bool(const Item&)> done;
    } cases[] = {
        {"#urgent", Qt::Key_Space, [](const Item& i) { return i.priority == ItemPriority::normal; }},
        {"#waiting", Qt::Key_Return, [](const Item& i) { return i.status == ItemStatus::todo; }},
        {"#pin", Qt::Key_Space, [](const Item& i) { return !i.isPinned; }},
        {"#Lari pagi", Qt::Key_Return, [](const Item& i) { return i.goals.empty(); }},
        {"@Budi", Qt::Key_Space, [this](const Item&) { return f.urlOpener->opened.size() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        // Two Tabs from the title pass the date and reach the first chip that is left, so the same
        // steps work for every case.
        item("canvasTitle")->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Tab);
        settle();
        QQuickItem* focused = window->activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->property("text").toString(), QString::fromUtf8(c.chip));
        const QList<QQuickItem*> rings = shownFocusRings(window);
        // There is exactly one ring in the window, and it lies inside the chip that has the focus.
        EXPECT_TRUE(rings.size() == 1 && focused->isAncestorOf(rings.first()));
        QTest::keyClick(window, c.key);
        settle();
        EXPECT_TRUE(c.done(stored(created)));
    }
}

TEST_F(CanvasEditorViewTest, ALinkTappedInTheBodyOpensOrIsRefused) {
    const Item created = f.store().repo().createItem("Tautan", "Tautan", ItemKind::note, ItemStatus::todo,
                                                     ItemPriority::normal, "https://example.org");
    open(created);
    QQuickItem* body = bodyView();
    ASSERT_TRUE(body);
    // Calls the body's handler by name, so the test does not depend on where the link is laid out
    // in the text.
    QMetaObject::invokeMethod(body, "tapURL", Q_ARG(QUrl, QUrl("https://example.org")));
    ASSERT_EQ(f.urlOpener->opened.size(), 1);
    QMetaObject::invokeMethod(body, "tapURL", Q_ARG(QUrl, QUrl("file:///etc/passwd")));
    // The count stays at 1: the file URL never reached the opener, and the toast below tells the
    // user so.
    EXPECT_EQ(f.urlOpener->opened.size(), 1);
    ASSERT_TRUE(f.store().toast());
    EXPECT_EQ(f.store().toast()->message, "Cannot open link");
}
