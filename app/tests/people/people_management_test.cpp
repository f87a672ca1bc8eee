// The contacts screen: search, rows, taps, menus and picked contact files in C++ over a temporary
// store, then the screen offscreen with clicks; any QML warning fails.
#include "people/people_management_model.h"
#include "support/contact_fixtures.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"
#include "support/tab_walk.h"
#include "support/toast_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Checks the contacts screen at two levels: the list model on its own, then the real QML view with
// mouse and keyboard. People are written to the repository of a temporary store, and the model
// follows that store's reloads. A tap, a menu entry or a picked file ends in an opened URL,
// clipboard text, a toast, or a state the model holds, such as the person being edited or the
// pending file import. The view tests check both sides of that state: the sheet is open while the
// model holds a value, and closing the sheet clears it.
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Goes through the model's rows, so the names come out filtered and in the order the screen shows.
QStringList shownNames(const PeopleManagementModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) out << QString::fromStdString(model.personAt(row).name);
    return out;
}

// Opening with WriteOnly truncates, so writing the same name again replaces the former contents.
// The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
QUrl writeFile(const QString& folder, const QString& name, const QByteArray& data) {
    QFile file(folder + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return QUrl::fromLocalFile(file.fileName());
}

// Gives each card its own name and number, so no two look like the same contact: card 0 is Kontak
// 0 with 0812 3456 7800, card 1 ends in 7801. Keep the count at ten or below, or the numbers grow
// a digit longer.
QByteArray cards(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kontak " + QByteArray::number(i) + "\r\nTEL:0812 3456 780" +
               QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    return out;
}

} // namespace

// Starts with two people who differ in what matters to the screen: Ana has a phone and every text
// field filled, Budi has no phone. The persons returned by the repository are kept for their ids.
class PeopleScreenRules : public ::testing::Test {
protected:
    void SetUp() override {
        AppStore& s = f.store();
        ana = s.repo().createPerson("Ana Putri", "0812-3456-7890", "Acme", {"nana"}, "met at the expo", "");
        budi = s.repo().createPerson("Budi", "", "Vendor", {}, "", "");
        s.reloadAll();
        model.setStore(&s);
    }

    // Declared before the model, so the model is destroyed first and does not outlive the store it
    // was given.
    StoreFixture f;
    Person ana;
    Person budi;
    PeopleManagementModel model;
};

// Matching trims the query, while the clear button looks at the raw text; three spaces therefore
// list everybody and still show the button. Phones match only in their stored digits:
// 0812-3456-7890 is kept as 6281234567890, so "62812" finds Ana and "0812" does not.
TEST_F(PeopleScreenRules, Search) {
    struct Case {
        const char* query;
        QStringList names;
        bool clear;
    } cases[] = {
        {"", {"Ana Putri", "Budi"}, false},
        {"   ", {"Ana Putri", "Budi"}, true}, // lists all, yet the clear button shows
        {"EXPO", {"Ana Putri"}, true},         // the note
        {"nana", {"Ana Putri"}, true},         // an alias
        {"putri acme", {"Ana Putri"}, true},   // across name and organisation
        {"62812", {"Ana Putri"}, true},        // the stored digit form
        {"0812", {}, true},                    // the local form is not stored
        {"+62 812", {}, true},                 // nor the display form
        {" budi ", {"Budi"}, true},
    };
    for (const Case& c : cases) {
        model.setSearchText(c.query);
        EXPECT_EQ(shownNames(model), c.names) << c.query;
        EXPECT_EQ(model.showsClearButton(), c.clear) << c.query;
    }
    // The last query, " budi ", does have a match, so the title follows from the presence of a
    // search and not from the number of rows.
    EXPECT_EQ(model.emptyTitle(), "No contacts found");

    // A second store without people and a model without a search give the other title.
    StoreFixture empty;
    PeopleManagementModel none;
    none.setStore(&empty.store());
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.emptyTitle(), "No contacts yet");
}

// The subtitle joins the organisation and the phone in display form, and leaves out the separator
// when there is no organisation. The phone also decides the menu: without one, the WhatsApp, call
// and copy entries are absent, not disabled.
TEST_F(PeopleScreenRules, RowsAndMenus) {
    EXPECT_EQ(PeopleManagementModel::subtitleOf(ana), "Acme · +62 812-3456-7890");
    EXPECT_EQ(PeopleManagementModel::subtitleOf(budi), "Vendor · No WhatsApp number");
    EXPECT_EQ(PeopleManagementModel::subtitleOf(Person{.name = "X"}), "No WhatsApp number");
    EXPECT_EQ(PeopleManagementModel::initialOf("ana"), "A");
    EXPECT_EQ(PeopleManagementModel::initialOf(""), "");
    // The initial is a whole character in upper case, not a byte, so accented letters work too.
    EXPECT_EQ(PeopleManagementModel::initialOf("éva"), "É");

    // Reduces the entries to their keys, which keeps the check on which entries there are and in
    // what order.
    const auto keys = [&](const Person& p) {
        QStringList out;
        for (const QVariant& e : model.menuEntries(QString::fromStdString(p.id))) out << e.toMap()["key"].toString();
        return out;
    };
    EXPECT_EQ(keys(ana), (QStringList{"whatsApp", "call", "copyNumber", "edit", "delete"}));
    EXPECT_EQ(keys(budi), (QStringList{"edit", "delete"}));
}

TEST_F(PeopleScreenRules, TapsAndMenuEntries) {
    // Set up before the first tap, so a count of 0 proves that the editor was not opened even for
    // a moment.
    QSignalSpy editing(&model, &PeopleManagementModel::editingPersonChanged);
    // With a phone: WhatsApp, not the editor.
    model.tap(QString::fromStdString(ana.id));
    // ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(f.urlOpener->opened.size(), 1);
    EXPECT_EQ(f.urlOpener->opened.front().host(), "wa.me");
    EXPECT_EQ(editing.count(), 0);

    // Without one: the editor.
    model.tap(QString::fromStdString(budi.id));
    // While the editor is open, editingPerson holds a map of the person's fields; an invalid value
    // means it is closed.
    EXPECT_EQ(model.editingPerson().toMap()["id"].toString().toStdString(), budi.id);
    model.closePersonEditor();
    EXPECT_FALSE(model.editingPerson().isValid());

    // Ana has a number, so a tap on her goes to WhatsApp. The menu entry is her way into the
    // editor.
    model.chooseMenuEntry(QString::fromStdString(ana.id), "edit");
    EXPECT_EQ(model.editingPerson().toMap()["name"], "Ana Putri");

    model.chooseMenuEntry(QString::fromStdString(ana.id), "copyNumber");
    // The copied text is the display form with +62 and dashes, not the stored digits and not the
    // number as it was first typed.
    EXPECT_EQ(f.clipboard->text(), "+62 812-3456-7890");

    // Delete: at once, and the list follows the store's reload.
    model.chooseMenuEntry(QString::fromStdString(budi.id), "delete");
    // The test neither reloads nor delivers events here, so the deletion itself has to bring the
    // list up to date before it returns.
    EXPECT_EQ(shownNames(model), QStringList{"Ana Putri"});
    EXPECT_EQ(toastText(f.store()), "Deleted @Budi");
}

// A file with contacts leaves a pending import and no toast; a file without contacts, or one that
// cannot be read, does the reverse. The limit for the large sheet lies between three and four
// candidates.
TEST_F(PeopleScreenRules, PickedFiles) {
    struct Case {
        const char* fileName;
        QByteArray data;
        int candidates; // -1: no sheet
        bool largeOnly;
        const char* toast;
    };
    const Case cases[] = {
        {"kontak.vcf", cards(4), 4, true, "<none>"},
        {"tiga.vcf", cards(3), 3, false, "<none>"},
        {"one.csv", oneContactCSV, 1, false, "<none>"},
        {"nobody.vcf", noContactVCard, -1, false, "No contacts found in file"},
        {"missing.vcf", {}, -1, false, "Failed to read contact file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        StoreFixture fixture;
        PeopleManagementModel screen;
        screen.setStore(&fixture.store());
        QUrl url = QUrl::fromLocalFile(fixture.homePath() + "/" + c.fileName);
        // Empty data means that the file is not written at all, so the URL for missing.vcf points
        // at nothing and the read fails.
        if (!c.data.isEmpty()) url = writeFile(fixture.homePath(), c.fileName, c.data);
        screen.importContactsFile(url);
        EXPECT_EQ(toastText(fixture.store()), c.toast == std::string("<none>") ? QString() : QString(c.toast));
        if (c.candidates < 0) {
            EXPECT_FALSE(screen.fileImport());
            continue;
        }
        ASSERT_TRUE(screen.fileImport());
        EXPECT_EQ(screen.fileImport()->sourceTitle, c.fileName);
        EXPECT_EQ(screen.fileImport()->candidates.size(), c.candidates);
        EXPECT_EQ(screen.fileImportLargeOnly(), c.largeOnly);
        // The pending import stays until it is closed, and closing it has to drop the candidates
        // along with it.
        screen.closeFileImport();
        EXPECT_FALSE(screen.fileImport());
    }
}

// ---- The screen offscreen ----

namespace {

// Animations are switched off so that sheets and menus are fully open or closed when the tests
// look, without waiting for a transition.
const QByteArray screenWindow = R"(
import QtQuick
import QtQuick.Controls
import Quillet

ApplicationWindow {
    width: 430
    height: 800
    visible: true
    color: Theme.qlBgCanvas
    PeopleManagementView {
        objectName: "screen"
        anchors.fill: parent
        animated: false
    }
}
)";

} // namespace

// Loads the screen in a window and finds its parts by object name. The order of the members
// matters: the harness takes the fixture's store when it is built and is destroyed before it.
class PeopleScreenView : public ::testing::Test {
protected:
    // Waits until the window is active, because keyboard focus and key events work only in an
    // active window. On a failed load it returns null and leaves screen and model null, so callers
    // assert on the result.
    QQuickWindow* show() {
        harness.engine().addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow* window = harness.load(qml.url());
        if (window) {
            window->requestActivate();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            screen = findQuickItem(window, "screen");
            model = screen->property("people").value<PeopleManagementModel*>();
        }
        return window;
    }
    // Renders a frame first, so rows added by the last change exist. The pointer may go stale with
    // the next change to the list.
    QQuickItem* find(const QString& name) {
        // A frame lays out what the last change brought (list rows among it).
        QCoreApplication::processEvents();
        harness.window()->grabWindow();
        return findQuickItem(harness.window(), name);
    }
    bool shown(const QString& name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // Searches the object tree below the screen instead of the window's items, because menus and
    // sheets are popups, which are objects but not visual items themselves. An unknown name counts
    // as closed.
    bool isOpen(const QString& name) {
        QObject* found = screen->findChild<QObject*>(name);
        return found && found->property("visible").toBool();
    }
    // A failed ASSERT ends only this helper; the test continues and fails at its next check.
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name.toStdString();
        clickQuickItem(item, button);
    }
    AppStore& store() { return fixture.store(); }
    QString id(const Person& p) { return QString::fromStdString(p.id); }

    StoreFixture fixture;
    QmlHarness harness{&fixture.store()};
    TestQmlFile qml{QStringLiteral("ScreenWindow.qml"), screenWindow};
    QQuickItem* screen = nullptr;
    PeopleManagementModel* model = nullptr;
};

TEST_F(PeopleScreenView, EmptyThenListed) {
    ASSERT_TRUE(show());
    EXPECT_TRUE(shown("emptyState"));
    EXPECT_EQ(find("emptyTitle")->property("text").toString(), "No contacts yet");
    EXPECT_FALSE(harness.saveScreenshot("people_empty").isEmpty());

    // Added while the screen is already showing its empty state, so the switch to the list has to
    // come from the store's reload.
    const Person ana = store().repo().createPerson("Ana Putri", "0812-3456-7890", "Acme", {}, "", "");
    const Person budi = store().repo().createPerson("Budi", "", "Vendor", {}, "", "");
    store().reloadAll();
    EXPECT_TRUE(shown("peopleList"));
    QQuickItem* budiRow = find("personRow_" + id(budi));
    ASSERT_TRUE(budiRow);
    // The badge is looked up inside Budi's own row, since each row has an item of that name.
    EXPECT_FALSE(findQuickItem(budiRow, "whatsAppBadge")->isVisible());
    EXPECT_EQ(findQuickItem(budiRow, "personSubtitle")->property("text").toString(), "Vendor · No WhatsApp number");
    EXPECT_TRUE(findQuickItem(find("personRow_" + id(ana)), "whatsAppBadge")->isVisible());
    EXPECT_FALSE(harness.saveScreenshot("people_list").isEmpty());

    clickQuickItem(find("searchField"));
    typeText(harness.window(), "zzz");
    EXPECT_EQ(find("emptyTitle")->property("text").toString(), "No contacts found");
    EXPECT_TRUE(shown("searchClear"));
    EXPECT_FALSE(harness.saveScreenshot("people_no_match").isEmpty());
    click("searchClear");
    EXPECT_TRUE(shown("peopleList"));

    // The keyboard reaches the import buttons from the search field.
    clickQuickItem(find("searchField"));
    // The search is empty again and its clear button no longer in use, so one Tab goes from the
    // field to the address book button.
    QTest::keyClick(harness.window(), Qt::Key_Tab);
    EXPECT_TRUE(find("addressBookButton")->hasActiveFocus());
    EXPECT_FALSE(harness.saveScreenshot("people_keyboard_focus").isEmpty());
}

TEST_F(PeopleScreenView, RowMenuAndTaps) {
    const Person ana = store().repo().createPerson("Ana Putri", "0812-3456-7890", "Acme", {}, "", "");
    const Person budi = store().repo().createPerson("Budi", "", "Vendor", {}, "", "");
    store().reloadAll();
    ASSERT_TRUE(show());

    // A right click opens the row's menu; without a phone only Edit and Delete.
    click("personRow_" + id(budi), Qt::RightButton);
    ASSERT_TRUE(isOpen("personMenu"));
    EXPECT_FALSE(isOpen("editPersonSheet")); // the right click is no tap
    // Holds whether the entry is absent or merely hidden; to the user it is the same.
    EXPECT_FALSE(shown("personMenu_whatsApp"));
    EXPECT_TRUE(shown("personMenu_edit"));
    EXPECT_TRUE(shown("personMenu_delete"));
    // Closes Budi's menu first, so that the next right click lands on Ana's row and not on an open
    // menu.
    QTest::keyClick(harness.window(), Qt::Key_Escape);

    click("personRow_" + id(ana), Qt::RightButton);
    EXPECT_TRUE(shown("personMenu_whatsApp"));
    EXPECT_FALSE(harness.saveScreenshot("people_row_menu").isEmpty());
    click("personMenu_delete");
    EXPECT_FALSE(isOpen("personMenu"));
    ASSERT_EQ(store().people().size(), 1u);
    EXPECT_EQ(store().people().front().name, "Budi");

    // A tap on a person without a phone opens the editor on that person.
    click("personRow_" + id(budi));
    ASSERT_TRUE(isOpen("editPersonSheet"));
    EXPECT_EQ(find("personName")->property("text").toString(), "Budi");
    EXPECT_FALSE(harness.saveScreenshot("people_edit_person").isEmpty());
    click("personEditorClose");
    EXPECT_FALSE(isOpen("editPersonSheet"));
    // Closing the sheet must also clear the person in the model, or the two would disagree about
    // whether an editor is open.
    EXPECT_FALSE(model->editingPerson().isValid());

    click("newPersonButton");
    ASSERT_TRUE(isOpen("newPersonSheet"));
    // The name is empty although Budi was edited just before: nothing of the former editor carries
    // over into the new sheet.
    EXPECT_EQ(find("personName")->property("text").toString(), "");
}

// The people from the keyboard alone: Down leaves the search for the first row, the arrows walk
// the rows and back up to the search, Space or Return runs the row in focus as a click does
// (WhatsApp for a number, else the editor), and Return in the search runs the first person shown.
TEST_F(PeopleScreenView, TheKeyboardReachesAndRunsEachPerson) {
    const Person ana = store().repo().createPerson("Ana Putri", "0812-3456-7890", "Acme", {}, "", "");
    const Person budi = store().repo().createPerson("Budi", "", "Vendor", {}, "", "");
    const Person citra = store().repo().createPerson("Citra", "", "", {}, "", "");
    store().reloadAll();
    ASSERT_TRUE(show());
    QQuickWindow* window = harness.window();
    QQuickItem* search = find("searchField");
    // Gives an empty name when nothing has focus, so a lost focus fails the comparison instead of
    // crashing.
    const auto focusName = [&]() -> QString {
        QQuickItem* at = window->activeFocusItem();
        return at ? at->objectName() : QString();
    };

    // The last key of each case is the one that runs something; those before it just move the
    // focus. Down, Down, Down, Up goes to Ana, Budi, Citra and back to Budi, where Space opens the
    // editor. With "cit" typed, Return straight from the search opens Citra, the first person
    // left.
    const struct Case {
        const char* typed;
        std::vector<Qt::Key> keys;
        // The row in focus before the last key, with its ring.
        QString focused;
        // Opened: the editor's name, or "" for WhatsApp.
        const char* edits;
    } cases[] = {
        {"", {Qt::Key_Down, Qt::Key_Return}, "personRow_" + id(ana), ""},
        {"", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "personRow_" + id(budi), "Budi"},
        {"", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Space}, "personRow_" + id(budi), "Budi"},
        {"", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "personRow_" + id(citra), "Citra"},
        {"", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, "searchField", ""},
        {"cit", {Qt::Key_Return}, "searchField", "Citra"},
        {"cit", {Qt::Key_Down, Qt::Key_Return}, "personRow_" + id(citra), "Citra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + QStringLiteral(" then %1 keys").arg(c.keys.size()).toStdString());
        // Each case starts from the same point: no search, no recorded URLs and the focus in the
        // search field. Without the reset, the text or the opened link of one case would count in
        // the next.
        model->setSearchText("");
        fixture.urlOpener->opened.clear();
        search->forceActiveFocus();
        typeText(window, QString::fromLatin1(c.typed));
        // Sends all keys but the last, so the focus can be checked before anything is run.
        for (std::size_t k = 0; k + 1 < c.keys.size(); ++k) QTest::keyClick(window, c.keys[k]);
        // Called for its side effect: it renders a frame, so the rows and the focus ring are up to
        // date for the checks below.
        find("peopleList");
        EXPECT_EQ(focusName(), c.focused);
        if (c.focused.startsWith("personRow_")) {
            const QList<QQuickItem*> rings = shownFocusRings(window);
            // Exactly one ring may be visible, and it has to lie inside the focused row; a ring
            // left behind on the former row would fail this.
            EXPECT_TRUE(rings.size() == 1 && find(c.focused)->isAncestorOf(rings.first()));
            // Picks a single case for the picture: Down, Down, Return. The other case that ends on
            // Budi has five keys.
            if (c.keys.size() == 3 && std::string(c.edits) == "Budi") {
                EXPECT_FALSE(harness.saveScreenshot("people_keyboard_row").isEmpty());
            }
        }
        QTest::keyClick(window, c.keys.back());
        if (std::string(c.edits).empty()) {
            EXPECT_EQ(fixture.urlOpener->opened.size(), 1);
            EXPECT_FALSE(isOpen("editPersonSheet"));
        } else {
            ASSERT_TRUE(isOpen("editPersonSheet"));
            EXPECT_EQ(find("personName")->property("text").toString(), c.edits);
            // The editor must be gone before the next case puts the focus back in the search.
            click("personEditorClose");
            EXPECT_FALSE(isOpen("editPersonSheet"));
        }
    }
}

// A Return held in the search runs the first person once: its repeats open nothing more.
TEST_F(PeopleScreenView, AHeldReturnInTheSearchRunsTheFirstPersonOnce) {
    store().repo().createPerson("Ana Putri", "0812-3456-7890", "Acme", {}, "", "");
    store().reloadAll();
    ASSERT_TRUE(show());
    QQuickWindow* window = harness.window();
    find("searchField")->forceActiveFocus();
    QTest::keyPress(window, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) {
        // QTest::keyPress sends a fresh press, so the repeats are built by hand with the
        // auto-repeat flag set. sendEvent delivers at once and does not take ownership, which is
        // why the event can live on the stack.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(window, &repeat);
    }
    QTest::keyRelease(window, Qt::Key_Return);
    // One press and three repeats reached the window, yet only one link was opened.
    EXPECT_EQ(fixture.urlOpener->opened.size(), 1);
}

// The menu key on a row opens its menu at the row, so a person with a number is edited from the
// keyboard too.
TEST_F(PeopleScreenView, TheMenuKeyOpensARowsMenuAtTheRow) {
    const Person ana = store().repo().createPerson("Ana Putri", "0812-3456-7890", "Acme", {}, "", "");
    store().reloadAll();
    ASSERT_TRUE(show());
    QQuickWindow* window = harness.window();
    find("searchField")->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Menu);
    ASSERT_TRUE(isOpen("personMenu"));
    QQuickItem* row = find("personRow_" + id(ana));
    QQuickItem* menu = find("personMenu_whatsApp");
    ASSERT_TRUE(menu);
    // Both points are mapped to the scene so they can be compared. The first entry must lie at or
    // below the bottom edge of the row, with one pixel allowed for rounding.
    EXPECT_GE(menu->mapToScene(QPointF(0, 0)).y(), row->mapToScene(QPointF(0, row->height())).y() - 1);
    EXPECT_FALSE(harness.saveScreenshot("people_row_menu_keyboard").isEmpty());
    click("personMenu_edit");
    ASSERT_TRUE(isOpen("editPersonSheet"));
    EXPECT_EQ(find("personName")->property("text").toString(), "Ana Putri");
    // Neither the menu key nor the Edit entry counts as a tap on the row, which would have opened
    // WhatsApp for Ana.
    EXPECT_TRUE(fixture.urlOpener->opened.isEmpty());
}

// The first showing of the New Contact sheet in a fresh window: the caret waits in Name, so the
// first letters typed become the name.
TEST_F(PeopleScreenView, NewContactOpensWithTheCaretInName) {
    ASSERT_TRUE(show());
    click("newPersonButton");
    ASSERT_TRUE(isOpen("newPersonSheet"));
    QQuickItem* name = find("personName");
    ASSERT_TRUE(name);
    // Checked before any click on the field, so the focus can come only from the sheet being
    // opened.
    EXPECT_TRUE(name->hasActiveFocus());
    typeText(harness.window(), "Dewi");
    EXPECT_EQ(name->property("text").toString(), "Dewi");
    EXPECT_FALSE(harness.saveScreenshot("people_new_contact").isEmpty());
    // A name alone is enough to save: the other fields are left untouched, and the person is in
    // the store once the sheet has closed.
    click("personEditorSave");
    EXPECT_FALSE(isOpen("newPersonSheet"));
    ASSERT_EQ(store().people().size(), 1u);
    EXPECT_EQ(store().people().front().name, "Dewi");
}

// The file is handed to the model directly, so no file dialog is involved. Four contacts open the
// sheet at its large size, two at medium.
TEST_F(PeopleScreenView, PickedFileOpensTheImportSheet) {
    const struct Case {
        int count;
        const char* detent;
    } cases[] = {{4, "large"}, {2, "medium"}};
    ASSERT_TRUE(show());
    for (const Case& c : cases) {
        // The same file name is used both times, so the second round replaces the four cards with
        // two and must not show candidates from the first.
        model->importContactsFile(writeFile(fixture.homePath(), "kontak.vcf", cards(c.count)));
        ASSERT_TRUE(isOpen("fileImportSheet"));
        QObject* sheet = screen->findChild<QObject*>("fileImportSheet");
        EXPECT_EQ(sheet->property("detent").toString(), c.detent);
        if (c.count == 4) {
            EXPECT_FALSE(harness.saveScreenshot("people_file_import").isEmpty());
        }
        click("contactsImportClose");
        EXPECT_FALSE(isOpen("fileImportSheet"));
        // Closing the sheet by its button has to clear the model's pending import, so that the
        // next picked file opens a new sheet.
        EXPECT_FALSE(model->fileImport());
    }
}
