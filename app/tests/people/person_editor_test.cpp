// The person editor: its rules and Save in C++ over a temporary store, then the sheet offscreen
// with clicks and keys; any QML warning fails.
#include "people/person_editor_model.h"
#include "store/conversions.h"
#include "support/screen_window_fixture.h"
#include "support/toast_text.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// The sheet's QML types come from a plugin that nothing here refers to directly. In a static build
// the linker could drop it, and the offscreen tests would then fail to load the sheet.
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

TEST(PersonEditorRules, PreviewAndAliases) {
    struct Preview {
        const char* phone;
        const char* line;
    } previews[] = {
        {"0812-3456-7890", "WhatsApp: wa.me/6281234567890"},
        {"+62 812 3456 7890", "WhatsApp: wa.me/6281234567890"},
        {"12345", ""},
        {"", ""},
    };
    // A local number loses its leading 0 and gains 62, while one already written with +62 keeps
    // its digits, so both spellings end as 6281234567890. Input too short to be a number gives an
    // empty line rather than a broken link.
    for (const Preview& p : previews) EXPECT_EQ(PersonEditorModel::previewFor(p.phone), p.line) << p.phone;

    struct Aliases {
        const char* text;
        QStringList aliases;
    } aliases[] = {
        {" arlo, ,ar ,,", {"arlo", "ar"}},
        {"Arlo Venn,AV", {"Arlo Venn", "AV"}},
        {" , ", {}},
    };
    // The text is cut at commas, each part is trimmed and blank parts are dropped. " arlo, ,ar ,,"
    // has five parts, of which "arlo" and "ar" remain; the blank inside "Arlo Venn" stays.
    for (const Aliases& a : aliases) EXPECT_EQ(PersonEditorModel::splitAliases(a.text), a.aliases) << a.text;
}

TEST(PersonEditorRules, FieldsFromTheInputs) {
    struct Case {
        const char* what;
        QVariant person;
        const char* initialName;
        const char* title;
        QStringList fields; // name, phone, org, aliases, note
    };
    // The phone is stored as bare digits, while the editor shows it grouped with a plus sign, so
    // the expected field below differs from the value given here.
    const QVariantMap ana = toVariantMap(Person{.id = "p", .name = "Ana", .aliases = {"ani", "Nana"}, .note = "n",
                                                .phone = "6281234567890", .org = "Acme"});
    const QVariantMap phoneless = toVariantMap(Person{.id = "q", .name = "Bo"});
    // A stored person's name wins over the initial name, which is why "ignored" appears nowhere in
    // the results. Only a null person makes the editor start a new contact from the initial name.
    const Case cases[] = {
        {"stored person", ana, "ignored", "Edit Contact", {"Ana", "+62 812-3456-7890", "Acme", "ani, Nana", "n"}},
        {"no phone", phoneless, "", "Edit Contact", {"Bo", "", "", "", ""}},
        {"new from a search", QVariant(), "Arlo", "New Contact", {"Arlo", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Either order of the inputs gives the same fields.
        for (const bool personFirst : {true, false}) {
            // A fresh editor for each order, so that a field filled in the first round cannot hide
            // a failure in the second.
            PersonEditorModel editor;
            if (personFirst) editor.setPerson(c.person);
            editor.setInitialName(c.initialName);
            if (!personFirst) editor.setPerson(c.person);
            EXPECT_EQ(editor.title(), c.title);
            EXPECT_EQ((QStringList{editor.nameText(), editor.phoneText(), editor.orgText(), editor.aliasesText(),
                                   editor.noteText()}),
                      c.fields);
        }
    }
}

// Fixture for saving without a window. Both signals write to one list, so a test can check their
// order as well as their number. The connected lambdas use this fixture's members, so an editor
// must not outlive the test that made it.
class PersonEditorSave : public ::testing::Test {
protected:
    // An editor over the store, recording what it signals in order.
    std::unique_ptr<PersonEditorModel> editor(const QVariant& person = {}) {
        // Held by pointer because a QObject can be neither copied nor moved, and the connections
        // below belong to this one object.
        auto model = std::make_unique<PersonEditorModel>();
        model->setStore(&store());
        model->setPerson(person);
        QObject::connect(model.get(), &PersonEditorModel::saved, [this](const QVariant& p) {
            events << "saved";
            savedPerson = p.toMap();
        });
        QObject::connect(model.get(), &PersonEditorModel::dismissRequested, [this] { events << "dismiss"; });
        return model;
    }
    AppStore& store() { return f.store(); }

    StoreFixture f;
    // Collects across all editors of a test. A test that saves more than once has to clear it or
    // take entries off before comparing again.
    QStringList events;
    // Holds the person from the latest saved signal only.
    QVariantMap savedPerson;
};

TEST_F(PersonEditorSave, NewPersonTrimmedNormalisedAndReopened) {
    auto e = editor();
    e->setNameText(" Ana ");
    e->setPhoneText("0812-3456-7890");
    e->setAliasesText(" arlo, ,ar ,,");
    e->setOrgText("Infra Team");
    EXPECT_EQ(e->whatsAppPreview(), "WhatsApp: wa.me/6281234567890");
    e->save();
    // The host gets the person before it is asked to close the sheet; in the other order it could
    // drop the sheet before learning who was saved.
    EXPECT_EQ(events, (QStringList{"saved", "dismiss"}));
    EXPECT_EQ(toastText(store()), "Saved @Ana");
    ASSERT_EQ(store().people().size(), 1u);
    // A copy, not a reference, because the second save below may replace the store's list while
    // this person is still needed.
    const Person stored = store().people().front();
    EXPECT_EQ(stored.name, "Ana");
    EXPECT_EQ(stored.phone, "6281234567890");
    EXPECT_EQ(stored.appleContactId, "");
    EXPECT_EQ(savedPerson["id"].toString().toStdString(), stored.id);
    EXPECT_EQ(savedPerson["phone"], "6281234567890");
    const QStringList aliases = savedPerson["aliases"].toStringList();
    // Checks membership only, so neither the order of the aliases nor further entries are pinned
    // down here.
    EXPECT_TRUE(aliases.contains("arlo") && aliases.contains("ar")) << aliases.join(",").toStdString();

    // Reopened: the display form; saved unchanged: the same digits, an update.
    events.clear();
    auto again = editor(toVariantMap(stored));
    EXPECT_EQ(again->phoneText(), "+62 812-3456-7890");
    again->save();
    EXPECT_EQ(events, (QStringList{"saved", "dismiss"}));
    // The toast tells the two paths apart: "Saved" for a created person, "Updated" for a changed
    // one. Together with the single row it shows that the display form was turned back into digits
    // and written to the same person.
    EXPECT_EQ(toastText(store()), "Updated @Ana");
    ASSERT_EQ(store().people().size(), 1u);
    EXPECT_EQ(store().people().front().phone, "6281234567890");
}

// An unusable phone does not block the save. "12345" gives no preview and is stored as an empty
// phone, so what the sheet shows agrees with what it keeps.
TEST_F(PersonEditorSave, ShortPhoneStoresNone) {
    auto e = editor();
    e->setNameText("Bo");
    e->setPhoneText("12345");
    EXPECT_EQ(e->whatsAppPreview(), "");
    e->save();
    ASSERT_EQ(store().people().size(), 1u);
    EXPECT_EQ(store().people().front().phone, "");
}

TEST_F(PersonEditorSave, BlankNameSavesNothing) {
    auto e = editor();
    e->setNameText("   ");
    EXPECT_FALSE(e->canSave());
    // Called although canSave() is false: save() has to check the name itself and not rely on a
    // disabled button. Three blanks trim to nothing, so no signal is sent and no row is written.
    e->save();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(store().people().empty());
}

// Deleted elsewhere while open: a new person with a new id and no address-book id.
TEST_F(PersonEditorSave, APersonDeletedElsewhereIsCreatedAnew) {
    // Written straight to the repository, so the store's own list knows nothing of it until the
    // reload. The last argument is the address-book id.
    const Person gone = store().repo().createPerson("Ana", "", "", {}, "", "ab-1");
    store().reloadAll();
    auto e = editor(toVariantMap(gone));
    // Deleted after the editor took the person and without telling the store, so the editor still
    // carries an id that has no live row. Only save() can notice this.
    store().repo().deletePerson(gone.id);
    e->setNameText("Ana B");
    e->save();
    EXPECT_EQ(events, (QStringList{"saved", "dismiss"}));
    // "Saved" instead of "Updated" shows that the create path ran, even though the editor was
    // opened on an existing person.
    EXPECT_EQ(toastText(store()), "Saved @Ana B");
    ASSERT_EQ(store().people().size(), 1u);
    EXPECT_NE(store().people().front().id, gone.id);
    EXPECT_EQ(store().people().front().appleContactId, "");
}

// A token or a row's pill keeps naming its person's id: saving the person made from it, however
// often, leaves one live person under that id. A deleted person comes back (the host hears of it as
// a plain change); an id never stored gets its person. Elsewhere a deleted person is made anew.
TEST_F(PersonEditorSave, APersonFromATokenStaysOneLivePersonUnderItsId) {
    const Person sari = store().repo().createPerson("Sari", "6281234567890", "", {}, "", "ab-7");
    // Deletion must leave the address-book id recoverable: the person rebuilt below carries only
    // an id, a name and a phone, yet "ab-7" is expected back at the end.
    store().deletePerson(sari);
    struct Case {
        const char* what;
        std::string id;
        bool keepsId;
        int livePeople; // after three saves
        bool underTheId;
    } cases[] = {
        {"deleted person from a token", sari.id, true, 1, true},
        {"id no row has", "01940000-0000-7000-8000-0000000000aa", true, 2, true},
        {"contacts screen: a new person each time", sari.id + "-gone", false, 5, false},
    };
    // The cases share one store, so the counts add up. Three saves under Sari's id leave 1 person,
    // three under the unknown id add one more for 2, and three without a kept id add three for 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int save = 0; save < 3; ++save) {
            // The token's person as the canvas resolves it: id and name, nothing stored behind it.
            auto e = editor(toVariantMap(Person{.id = c.id, .name = "Sari"}));
            // This switch decides what happens when the id has no live row: on, the person is
            // stored under that same id; off, every save makes a new id.
            e->setKeepsPersonId(c.keepsId);
            e->setPhoneText("0812-3456-7890");
            e->save();
            // Takes only the last entry off, so the "saved" entries stay in the list. Each round
            // still proves that its own save ended by closing the sheet.
            EXPECT_EQ(events.takeLast(), "dismiss");
        }
        EXPECT_EQ(int(store().people().size()), c.livePeople);
        EXPECT_EQ(store().repo().getPerson(c.id).has_value(), c.underTheId);
    }
    // The one that came back kept its address-book id and took the typed number.
    const auto back = store().repo().getPerson(sari.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->appleContactId, "ab-7");
    EXPECT_EQ(back->phone, "6281234567890");
}

// The address-book id has no input in the editor, so an update has to carry it over from the
// person it was opened with. Losing it would cut the link to the address book on any small edit,
// such as the note here.
TEST_F(PersonEditorSave, EditingKeepsTheAddressBookId) {
    const Person ana = store().repo().createPerson("Ana", "", "", {}, "", "ab-1");
    store().reloadAll();
    auto e = editor(toVariantMap(ana));
    e->setNoteText("met at the expo");
    e->save();
    const auto stored = store().repo().getPerson(ana.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->appleContactId, "ab-1");
    EXPECT_EQ(stored->note, "met at the expo");
}

// Storage refusing the write keeps the sheet and its input, and says so.
TEST_F(PersonEditorSave, AFailedSaveKeepsTheSheet) {
    struct Case {
        bool editing;
        const char* trigger;
        const char* line;
    } cases[] = {
        {false, "BEFORE INSERT ON people", "[Quillet createPerson error] "},
        {true, "BEFORE UPDATE ON people", "[Quillet updatePerson error] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case gets its own database, because the trigger stays in place and its fixed name
        // could not be created twice.
        StoreFixture fixture;
        AppStore& s = fixture.store();
        const Person ana = s.repo().createPerson("Ana", "", "", {}, "", "");
        s.reloadAll();
        // Added after Ana is stored, or the insert case would refuse its own setup. RAISE(ABORT)
        // makes SQLite undo the statement and report an error, much as a failing disk would.
        s.db().execute(std::string("CREATE TRIGGER refuse ") + c.trigger +
                       " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        PersonEditorModel e;
        e.setStore(&s);
        // A null person leads save() to the insert and a stored one to the update, matching the
        // trigger of the case.
        e.setPerson(c.editing ? QVariant(toVariantMap(ana)) : QVariant());
        QSignalSpy saved(&e, &PersonEditorModel::saved);
        QSignalSpy dismissed(&e, &PersonEditorModel::dismissRequested);
        e.setNameText("Budi");
        e.setPhoneText("0812-3456-7890");
        e.save();
        EXPECT_EQ(saved.count(), 0);
        EXPECT_EQ(dismissed.count(), 0);
        EXPECT_EQ(toastText(s), "Failed to save contact");
        EXPECT_EQ(e.nameText(), "Budi");
        // The phone must still read as typed. Normalising it in the field before the write
        // succeeded would change the user's input on a failure.
        EXPECT_EQ(e.phoneText(), "0812-3456-7890");
        // One failed save logs exactly one line, and its prefix names the operation that failed.
        EXPECT_EQ(fixture.console->linesStartingWith(c.line).size(), 1u);
        // Asks the database and not the store's cached list, so a half-written second person would
        // show up here.
        EXPECT_EQ(s.repo().listPeople().size(), 1u);
    }
}

// ---- The sheet offscreen ----

namespace {

const QByteArray sheetScreen = R"(
    required property var person
    PersonEditorSheet {
        objectName: "sheet"
        anchors.fill: parent
        person: window.person
        initialName: ""
    }
)";

} // namespace

class PersonEditorView : public ScreenWindowFixture {
protected:
    PersonEditorView() : ScreenWindowFixture({.content = sheetScreen, .height = 700, .color = "\"#121318\""}) {}
    // Must run before a test uses sheet, which is null until then. The window is returned so that
    // a test can stop at once when the screen did not load.
    QQuickWindow* show(const QVariant& person) {
        showScreen("sheet", {{"person", person}});
        sheet = screen;
        return window;
    }

    QQuickItem* sheet = nullptr;
};

TEST_F(PersonEditorView, NewPersonTypedAndSaved) {
    ASSERT_TRUE(show(QVariant()));
    // The sheet is known here only as a QQuickItem, so its signals are connected by their text
    // signature. The sheet's signal is called dismiss, while the model's is dismissRequested.
    QSignalSpy saved(sheet, SIGNAL(saved(QVariant)));
    QSignalSpy dismissed(sheet, SIGNAL(dismiss()));
    // With a null person and an empty initial name there is nothing to save and no number to
    // preview, so the button starts disabled and the preview hidden.
    EXPECT_FALSE(find("personEditorSave")->isEnabled());
    EXPECT_FALSE(find("whatsAppPreview")->isVisible());
    EXPECT_FALSE(harness->saveScreenshot("person_editor_new").isEmpty());

    typeInto("personName", " Ana ");
    // A name alone is enough to enable Save; the phone is typed only afterwards.
    EXPECT_TRUE(find("personEditorSave")->isEnabled());
    typeInto("personPhone", "0812-3456-7890");
    EXPECT_TRUE(find("whatsAppPreview")->isVisible());
    EXPECT_EQ(find("whatsAppPreview")->property("text").toString(), "WhatsApp: wa.me/6281234567890");
    typeInto("personAliases", "arlo, ar");
    EXPECT_FALSE(harness->saveScreenshot("person_editor_typed").isEmpty());

    clickQuickItem(find("personEditorSave"));
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(dismissed.count(), 1);
    // The signal carries the trimmed name, not the text " Ana " as it stands in the field.
    EXPECT_EQ(saved.first().first().toMap()["name"], "Ana");
    EXPECT_EQ(toastText(fixture.store()), "Saved @Ana");
}

TEST_F(PersonEditorView, StoredPersonShownAndCancelled) {
    const Person ana = fixture.store().repo().createPerson("Ana", "6281234567890", "Acme", {"ani"}, "n", "");
    fixture.store().reloadAll();
    ASSERT_TRUE(show(toVariantMap(ana)));
    QSignalSpy dismissed(sheet, SIGNAL(dismiss()));
    EXPECT_EQ(find("personPhone")->property("text").toString(), "+62 812-3456-7890");
    EXPECT_EQ(find("personOrg")->property("text").toString(), "Acme");
    EXPECT_FALSE(harness->saveScreenshot("person_editor_edit").isEmpty());
    // Blanks replace the name so that Save is disabled while Close must still work.
    typeInto("personName", "   ");
    EXPECT_FALSE(find("personEditorSave")->isEnabled());
    clickQuickItem(find("personEditorClose"));
    EXPECT_EQ(dismissed.count(), 1);
    // Read from the database: cancelling must leave the row as it was, whatever was typed.
    EXPECT_EQ(fixture.store().repo().getPerson(ana.id)->name, "Ana");
}
