// The editor's location picker, person picker and person action dialog offscreen: QTest keys and
// clicks on them, what they put into the body, and pictures of their states. Any QML warning fails.
#include "editor/canvas_place_and_person_actions.h"
#include "support/canvas_editor_fixture.h"
#include "support/held_write_lock.h"
#include "support/print_qstring.h"
#include "support/toast_text.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

PlaceSuggestion suggestion(QString title, QString subtitle, double lat, double lon) {
    return PlaceSuggestion{std::move(title), std::move(subtitle), true, lat, lon};
}

class CanvasPickersViewTest : public CanvasEditorFixture {
protected:
    CanvasPickersViewTest() : CanvasEditorFixture(QStringLiteral("canvas_")) {}
    void open(const std::string& body = "") {
        const Item created = f.store().repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo,
                                                         ItemPriority::normal, body);
        itemId = created.id;
        ASSERT_NO_FATAL_FAILURE(openItem(created));
        QObject* presentations = harness->find("canvasPlaceAndPersonPresentations");
        ASSERT_TRUE(presentations);
        presentations->setProperty("animated", false);
        actions = qobject_cast<CanvasPlaceAndPersonActions*>(presentations->property("actions").value<QObject*>());
        ASSERT_TRUE(actions);
    }
    // The picker sheets and the action dialog count as open while shown.
    bool isOpen(const QString& name) {
        QObject* p = harness->find(name);
        return p && p->property("visible").toBool();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, k, modifiers);
        settle();
    }
    // Opens the place picker and types coordinates the place server also answers for.
    void pasteCoordinatesNearJakarta() {
        actions->requestLocationPicker();
        settle();
        typeText(window, "-6.2,106.8");
        f.scheduler->advance(400);
        f.placeSearch->answer({suggestion("Jakarta", "Indonesia", -6.2, 106.8)});
        settle();
    }
    std::string storedBody() {
        f.scheduler->advance(600);
        return f.store().repo().getItem(itemId).value().bodyMd;
    }
    QString text(const QString& name) {
        QQuickItem* target = item(name);
        return target ? target->property("text").toString() : QString();
    }
    void allowContacts(const QStringList& cards) {
        const QString folder = f.homePath() + "/contacts";
        QDir().mkpath(folder);
        for (int i = 0; i < cards.size(); ++i) {
            QFile file(folder + QStringLiteral("/%1.vcf").arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(cards[i].toUtf8());
        }
        f.store().setContactsFolder(folder);
        f.settings()->setValue("quillet.contactsAccess", "granted");
    }

    std::string itemId;
    CanvasPlaceAndPersonActions* actions = nullptr;
};

QString card(const QString& name, const QString& phone) {
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1\r\nTEL;TYPE=CELL:%2\r\nEND:VCARD\r\n").arg(name, phone);
}

} // namespace

TEST_F(CanvasPickersViewTest, LocationPickerSearchStatusKeysAndChoice) {
    open("Rapat di ");
    actions->requestLocationPicker();
    settle();
    ASSERT_TRUE(isOpen("locationPickerSheet"));
    QQuickItem* field = item("pickerSearchField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus()); // the keyboard opens on the field
    EXPECT_FALSE(item("pickerSearchClear")->isVisible());
    EXPECT_FALSE(item("pastedLocationRow")->isVisible());
    EXPECT_FALSE(item("saveLocationRow")->isVisible());
    screenshot("location_picker_empty");

    // Return on an empty field without suggestions does nothing.
    key(Qt::Key_Return);
    EXPECT_TRUE(isOpen("locationPickerSheet"));

    typeText(window, "Monas");
    f.scheduler->advance(400);
    ASSERT_FALSE(f.placeSearch->searches.empty());
    EXPECT_EQ(f.placeSearch->searches.back(), "Monas");
    f.placeSearch->answer({suggestion("Monas", "Gambir, Jakarta Pusat", -6.175392, 106.827153),
                           suggestion("Monas Parking", "Jalan Medan Merdeka", -6.1768, 106.8271)});
    settle();
    QQuickItem* save = item("saveLocationRow");
    ASSERT_TRUE(save && save->isVisible());
    EXPECT_EQ(save->property("title").toString(), "Save \"Monas\"");
    EXPECT_EQ(save->property("subtitle").toString(), "Opens in Maps on tap");

    click("currentLocationButton");
    EXPECT_EQ(text("gpsStatus"), "Locating\u2026");
    screenshot("location_picker_results_and_status");

    hover("completionRow_1");
    screenshot("location_picker_row_hovered");
    QTest::mouseMove(window, QPoint(2, 2));

    // Tab walks from the field past the clear button to the current-location button and on to the rows.
    field->forceActiveFocus();
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_TRUE(item("currentLocationButton")->hasActiveFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(item("completionRow_0")->hasActiveFocus())
        << (window->activeFocusItem() ? window->activeFocusItem()->objectName().toStdString() + " "
                                            + window->activeFocusItem()->metaObject()->className()
                                      : std::string("none"));
    screenshot("location_picker_keyboard_focus");

    // Return in the field resolves the first suggestion, not the Save row.
    field->forceActiveFocus();
    key(Qt::Key_Return);
    settle();
    EXPECT_FALSE(isOpen("locationPickerSheet"));
    EXPECT_EQ(toastText(f.store()), "Added: Monas");
    const std::string body = storedBody();
    EXPECT_TRUE(body.starts_with("Rapat di")) << body;
    EXPECT_NE(body.find("[[loc:Monas|-6.17539,106.82715]]"), std::string::npos) << body;

    // The fix still awaited ends with the sheet.
    f.positionSource->deliver(-6.2, 106.8);
    settle();
    EXPECT_TRUE(f.placeSearch->reverses.empty());
}

// Down and Up from the search field move the highlight over the pasted row, the suggestions and
// the Save row; Return chooses the highlighted one.
TEST_F(CanvasPickersViewTest, LocationPickerArrowKeysFromTheSearchField) {
    open("Rapat di ");
    actions->requestLocationPicker();
    settle();
    typeText(window, "Monas");
    f.scheduler->advance(400);
    f.placeSearch->answer({suggestion("Monas", "Gambir, Jakarta Pusat", -6.175392, 106.827153),
                           suggestion("Monas Parking", "Jalan Medan Merdeka", -6.1768, 106.8271)});
    settle();
    const char* names[] = {"pastedLocationRow", "completionRow_0", "completionRow_1", "saveLocationRow"};
    auto highlighted = [&] {
        QStringList rows;
        for (const char* name : names) {
            QQuickItem* row = item(name);
            if (row && row->isVisible() && row->property("highlighted").toBool()) rows << name;
        }
        return rows.join(",");
    };
    EXPECT_EQ(highlighted(), QString("completionRow_0"));
    const struct {
        Qt::Key key;
        const char* highlighted;
    } steps[] = {
        {Qt::Key_Down, "completionRow_1"},
        {Qt::Key_Down, "saveLocationRow"},
        {Qt::Key_Down, "saveLocationRow"}, // the last row
        {Qt::Key_PageUp, "completionRow_0"},
        {Qt::Key_Up, "completionRow_0"},
        {Qt::Key_Down, "completionRow_1"},
    };
    for (const auto& step : steps) {
        key(step.key);
        EXPECT_EQ(highlighted(), QString(step.highlighted));
    }
    EXPECT_TRUE(item("pickerSearchField")->hasActiveFocus());
    EXPECT_EQ(text("pickerSearchField"), "Monas");
    QTest::mouseMove(window, QPoint(window->width() / 2, window->height() - 10));
    screenshot("location_picker_highlight_moved");

    key(Qt::Key_Return);
    EXPECT_FALSE(isOpen("locationPickerSheet"));
    EXPECT_EQ(toastText(f.store()), "Added: Monas Parking");
    const std::string body = storedBody();
    EXPECT_NE(body.find("[[loc:Monas Parking|-6.17680,106.82710]]"), std::string::npos) << body;

    // A pasted place comes first and is highlighted first.
    pasteCoordinatesNearJakarta();
    EXPECT_EQ(highlighted(), QString("pastedLocationRow"));
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), QString("completionRow_0"));
}

TEST_F(CanvasPickersViewTest, LocationPickerPastedCoordinatesAndClose) {
    open();
    pasteCoordinatesNearJakarta();
    EXPECT_TRUE(item("pastedLocationRow")->isVisible());
    EXPECT_EQ(item("pastedLocationRow")->property("subtitle").toString(), "From Maps link / coords");
    EXPECT_FALSE(item("saveLocationRow")->isVisible());
    EXPECT_TRUE(item("pickerSearchClear")->isVisible());
    screenshot("location_picker_pasted");

    click("pickerSearchClear");
    EXPECT_EQ(text("pickerSearchField"), "");
    EXPECT_FALSE(item("pastedLocationRow")->isVisible());
    EXPECT_FALSE(item("completionRow_0"));

    // Blanks show only the clear button.
    typeText(window, "   ");
    EXPECT_TRUE(item("pickerSearchClear")->isVisible());
    EXPECT_FALSE(item("pastedLocationRow")->isVisible());
    EXPECT_FALSE(item("saveLocationRow")->isVisible());

    click("locationPickerClose");
    EXPECT_FALSE(isOpen("locationPickerSheet"));
    EXPECT_FALSE(actions->showLocationSheet());
    EXPECT_EQ(storedBody(), "");
    EXPECT_EQ(toastText(f.store()), "");
}

TEST_F(CanvasPickersViewTest, PersonPickerSectionsAndChoice) {
    f.store().repo().createPerson("Ana Wijaya", "6281234567890", "PT Maju", {}, "", "");
    f.store().repo().createPerson("Budi", "", "", {}, "", "");
    allowContacts({card("Citra Lestari", "0813-1111-2222"), card("Dewi", "0813-3333-4444")});
    open("Ketemu ");
    actions->requestPersonPicker("");
    settle();
    ASSERT_TRUE(isOpen("personPickerSheet"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("personRow_3") != nullptr; }));
    settle();
    EXPECT_FALSE(item("includeContactsButton")->isVisible()); // access given before: no button
    EXPECT_TRUE(item("pickerSearchField")->hasActiveFocus());
    EXPECT_EQ(item("personRow_4")->property("title").toString(), "New Contact...");
    EXPECT_EQ(item("personRow_0")->property("badge").toString(), "WA");
    EXPECT_EQ(item("personRow_1")->property("badge").toString(), "");
    QTest::mouseMove(window, QPoint(window->width() / 2, window->height() - 10));
    screenshot("person_picker_sections");

    hover("personRow_2");
    screenshot("person_picker_row_hovered");
    QTest::mouseMove(window, QPoint(2, 2));

    typeText(window, "dew");
    EXPECT_EQ(item("personRow_0")->property("title").toString(), "Dewi");
    EXPECT_EQ(item("personRow_1")->property("title").toString(), "Add \"dew\"");
    key(Qt::Key_Tab);
    key(Qt::Key_Tab); // past the clear button to the first row
    screenshot("person_picker_keyboard_focus");
    {
        // Storage refuses the contact: said so, and the picker stays for another try.
        HeldWriteLock lock(f.store());
        key(Qt::Key_Return);
        EXPECT_TRUE(isOpen("personPickerSheet"));
        EXPECT_EQ(toastText(f.store()), "Failed to save contact");
    }
    key(Qt::Key_Return);
    EXPECT_FALSE(isOpen("personPickerSheet"));
    EXPECT_EQ(toastText(f.store()), "Saved & synced @Dewi");
    const std::string body = storedBody();
    EXPECT_TRUE(body.starts_with("Ketemu")) << body;
    EXPECT_NE(body.find("|Dewi]]"), std::string::npos) << body;
}

// The search field keeps the keyboard while Up and Down move the rows' highlight (at the first
// row once something is typed, on none before) and Return chooses the highlighted row.
TEST_F(CanvasPickersViewTest, PersonPickerArrowKeysFromTheSearchField) {
    f.store().repo().createPerson("Ana Wijaya", "6281234567890", "PT Maju", {}, "", "");
    f.store().repo().createPerson("Budi", "", "", {}, "", "");
    allowContacts({card("Citra Lestari", "0813-1111-2222"), card("Dewi", "0813-3333-4444")});
    open("Ketemu ");
    const struct {
        const char* typed;
        int startsAt;
        std::vector<Qt::Key> moves;
        int highlighted;
        const char* chosen;
        const char* picture;
    } cases[] = {
        // Ana, Budi, Citra, Dewi, "New Contact...".
        {"", -1, {Qt::Key_Down, Qt::Key_Down}, 1, "Budi", "person_picker_highlight_moved"},
        // Ana, Budi, Citra, Dewi, Add "i": the third row, a contact, is stored as it is chosen.
        {"i", 0, {Qt::Key_Down, Qt::Key_Down}, 2, "Citra Lestari", nullptr},
        // Ana, Budi, Citra (stored now), Dewi, Add "i": a page down stops at the last row.
        {"i", 0, {Qt::Key_PageDown, Qt::Key_Up}, 3, "Dewi", nullptr},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.chosen);
        actions->requestPersonPicker("");
        settle();
        ASSERT_TRUE(isOpen("personPickerSheet"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return item("personRow_4") != nullptr; }));
        typeText(window, t.typed);
        settle();
        QObject* sheet = harness->find("personPickerSheet");
        auto highlighted = [&] {
            QStringList rows;
            for (int i = 0; i < 5; ++i) {
                QQuickItem* row = item("personRow_" + QString::number(i));
                if (row && row->property("highlighted").toBool()) rows << QString::number(i);
            }
            return rows.join(",");
        };
        EXPECT_EQ(highlighted(), t.startsAt < 0 ? QString() : QString::number(t.startsAt));
        for (Qt::Key k : t.moves) key(k);
        EXPECT_EQ(highlighted(), QString::number(t.highlighted));
        EXPECT_TRUE(item("pickerSearchField")->hasActiveFocus());
        EXPECT_EQ(text("pickerSearchField"), t.typed);
        if (t.picture) {
            QTest::mouseMove(window, QPoint(window->width() / 2, window->height() - 10));
            screenshot(t.picture);
        }
        key(Qt::Key_Return);
        EXPECT_FALSE(sheet->property("visible").toBool());
        EXPECT_FALSE(isOpen("personPickerSheet"));
        const std::string body = storedBody();
        EXPECT_NE(body.find(std::string("|") + t.chosen + "]]"), std::string::npos) << body;
    }
}

TEST_F(CanvasPickersViewTest, PersonPickerWithoutAccessAndNewPerson) {
    open();
    actions->requestPersonPicker(" ana ");
    settle();
    EXPECT_TRUE(item("includeContactsButton")->isVisible());
    EXPECT_EQ(item("personRow_0")->property("title").toString(), "Add \"ana\"");
    screenshot("person_picker_without_access");

    click("personRow_0");
    ASSERT_TRUE(isOpen("pickerPersonEditor"));
    QObject* editor = harness->find("pickerPersonEditor");
    editor->setProperty("animated", false);
    screenshot("person_picker_new_person");
    // The editor starts with the trimmed name; its save chooses the new person and closes both.
    EXPECT_EQ(text("personName"), "ana");
    ASSERT_TRUE(item("personEditorSave")->isVisible());
    click("personEditorSave");
    EXPECT_FALSE(isOpen("pickerPersonEditor"));
    EXPECT_FALSE(isOpen("personPickerSheet"));
    const std::string body = storedBody();
    EXPECT_NE(body.find("|ana]]"), std::string::npos) << body;
}

// Both ways to a new person from the editor, each in a fresh window: "@Dewi" typed in the body,
// its Search row and the picker's Add row; or the picker's "New Contact..." with the name typed in
// the sheet. The new person's sheet opens with the caret in Name, and the person keeps the name as
// typed.
namespace {

struct NewPersonWay {
    const char* name;
    bool mention;
    const char* row; // the picker's only row
    const char* typedInSheet;
};
void PrintTo(const NewPersonWay& way, std::ostream* out) { *out << way.name; }

} // namespace

class CanvasNewPersonTest : public CanvasPickersViewTest, public ::testing::WithParamInterface<NewPersonWay> {};

TEST_P(CanvasNewPersonTest, ANewPersonFromTheEditorKeepsTheTypedName) {
    const NewPersonWay& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open());
    if (c.mention) {
        typeText(window, "@Dewi");
        settle();
        key(Qt::Key_Return);
    } else {
        actions->requestPersonPicker("");
        settle();
    }
    ASSERT_TRUE(isOpen("personPickerSheet"));
    ASSERT_TRUE(item("personRow_0"));
    EXPECT_EQ(item("personRow_0")->property("title").toString(), c.row);
    click("personRow_0");
    ASSERT_TRUE(isOpen("pickerPersonEditor"));
    harness->find("pickerPersonEditor")->setProperty("animated", false);
    QQuickItem* name = item("personName");
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->hasActiveFocus());
    if (!c.mention) screenshot("person_picker_new_contact");
    typeText(window, c.typedInSheet);
    settle();
    EXPECT_EQ(text("personName"), "Dewi");
    click("personEditorSave");
    EXPECT_FALSE(isOpen("pickerPersonEditor"));
    const std::string body = storedBody();
    EXPECT_NE(body.find("|Dewi]]"), std::string::npos) << body;
    ASSERT_EQ(f.store().people().size(), 1u);
    EXPECT_EQ(f.store().people().front().name, "Dewi");
}

INSTANTIATE_TEST_SUITE_P(
    MentionOrNewContact, CanvasNewPersonTest,
    ::testing::Values(NewPersonWay{"mention", true, "Add \"Dewi\"", ""},
                      NewPersonWay{"newContact", false, "New Contact...", "Dewi"}),
    [](const ::testing::TestParamInfo<NewPersonWay>& info) { return std::string(info.param.name); });

TEST_F(CanvasPickersViewTest, PersonActionDialogRemove) {
    const Person sari = f.store().repo().createPerson("Sari", "", "", {}, "", "");
    open("Telepon [[person:" + sari.id + "|Sari]] besok");
    actions->handlePersonLongPress(8, QString::fromStdString(sari.id), "Sari");
    settle();
    ASSERT_TRUE(isOpen("personActionDialog"));
    EXPECT_EQ(text("personActionTitle"), "@Sari");
    EXPECT_EQ(text("personActionMessage"), "No WhatsApp number");
    EXPECT_TRUE(item("personAction_addNumber"));
    EXPECT_FALSE(item("personAction_whatsApp"));
    screenshot("person_action_dialog");
    hover("personAction_remove");
    screenshot("person_action_dialog_hovered");

    click("personAction_remove");
    EXPECT_FALSE(isOpen("personActionDialog"));
    EXPECT_EQ(storedBody(), "Telepon  besok");

    // Escape closes it as "Cancel" would.
    actions->handlePersonLongPress(-1, QString::fromStdString(sari.id), "Sari");
    settle();
    ASSERT_TRUE(isOpen("personActionDialog"));
    EXPECT_FALSE(item("personAction_remove"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(isOpen("personActionDialog"));
    EXPECT_FALSE(actions->showPersonActionDialog());
}

// Contacts deleted a person whose token a note still holds: tap, Save, three times over, and the token
// names one live person (the same id) instead of a new person at every Save.
TEST_F(CanvasPickersViewTest, SavingADeletedPersonsTokenKeepsOnePerson) {
    const Person sari = f.store().repo().createPerson("Sari", "", "", {}, "", "");
    f.store().deletePerson(sari);
    const QString id = QString::fromStdString(sari.id);
    open("Telepon [[person:" + sari.id + "|Sari]] besok");
    for (int save = 0; save < 3; ++save) {
        actions->handlePersonTap(id, "Sari");
        settle();
        ASSERT_TRUE(isOpen("canvasPersonEditor"));
        if (save == 0) screenshot("person_editor_from_deleted_token");
        click("personEditorSave");
        EXPECT_FALSE(isOpen("canvasPersonEditor"));
    }
    ASSERT_EQ(f.store().people().size(), 1u);
    EXPECT_EQ(f.store().people().front().id, sari.id);
    EXPECT_EQ(storedBody(), "Telepon [[person:" + sari.id + "|Sari]] besok");
}
