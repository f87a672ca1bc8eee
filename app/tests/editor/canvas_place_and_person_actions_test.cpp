// The canvas's person and place actions without a display: taps, the long-press dialog and its
// "Remove", places in and out, and the two pickers' rules over fake searches and address books.
#include "editor/blank_canvas_view_model.h"
#include "editor/body/rich_canvas_text_view.h"
#include "editor/canvas_place_and_person_actions.h"
#include "editor/location_picker_sheet_model.h"
#include "editor/person_picker_sheet_model.h"
#include "platform/fake_contacts_source.h"
#include "support/store_fixture.h"
#include "support/toast_text.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <quillet/canvas_formatter.h>
#include <quillet/item_patch.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Three passes over the event loop let a queued call that queues another one be delivered as well.
// Nothing here waits on a clock, so work that depends on a timer is not covered.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// An editor on one item, its store over a fake address book.
struct Canvas {
    // Declaration order matters here: members are destroyed from the bottom up, so the view model
    // goes before the store whose raw pointer it was given, and the store goes before the fixture
    // it was built from.
    StoreFixture f;
    // Shared with the services given to the store, so a test can still change the access status,
    // the contacts or the prompt after the store exists.
    std::shared_ptr<FakeContactsSource> contacts = std::make_shared<FakeContactsSource>();
    std::unique_ptr<AppStore> store;
    Item item;
    std::unique_ptr<BlankCanvasViewModel> vm;

    // The contacts source has to be replaced before the store is built from the services. The item
    // is written straight through the repository, so the store is reloaded before the view model
    // gets the store first and then the item's id.
    explicit Canvas(const std::string& body = "") {
        AppServices services = f.services();
        services.contactsSource = contacts;
        store = std::make_unique<AppStore>(services, f.appFolder());
        item = store->repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo, ItemPriority::normal, body);
        store->reloadAll();
        vm = std::make_unique<BlankCanvasViewModel>();
        vm->setStore(store.get());
        vm->setItemId(QString::fromStdString(item.id));
    }
    CanvasPlaceAndPersonActions& actions() { return *vm->placeAndPersonActions(); }
    // Writes through the repository and then reloads, so the store's list of people includes the
    // new row at once. Tests mostly need the returned id, which is what person tokens carry.
    Person person(const std::string& name, const std::string& phone = "", const std::string& org = "",
                  const std::vector<std::string>& aliases = {}, const std::string& note = "",
                  const std::string& contactId = "") {
        Person p = store->repo().createPerson(name, phone, org, aliases, note, contactId);
        store->reloadAll();
        return p;
    }
    // The canvas has no text view, so what the actions ask of the editor is read here instead. A
    // later request replaces an earlier one: choosing Ana and then Citra leaves Citra's insertion.
    std::optional<CanvasEditorAction> pending() const { return vm->pendingEditorAction(); }
};

QStringList titles(const QVariantList& buttons) {
    QStringList out;
    for (const QVariant& b : buttons) out << b.toMap().value("title").toString();
    return out;
}

// One id fills both id fields, so a contact needs only a single key to be told apart from the
// others.
AppleContactCandidate contact(QString id, QString name, QString phone, QString org = {}) {
    return AppleContactCandidate{.id = id, .name = name, .phone = phone, .org = org, .appleContactId = id};
}

PlaceSuggestion suggestion(QString title, QString subtitle, double lat, double lon) {
    return PlaceSuggestion{std::move(title), std::move(subtitle), true, lat, lon};
}

} // namespace

// ---- Person tokens ---------------------------------------------------------------------------

TEST(CanvasPersonActions, TapOpensWhatsAppOrTheEditor) {
    Canvas c;
    const Person withPhone = c.person("Budi", "6281234567890");
    const Person withoutPhone = c.person("Sari");
    // The name shown in the editor comes from the stored person first, then the token, then
    // "Contact". A token still saying "Sari lama" therefore opens the editor with "Sari", while a
    // missing person keeps the token's "Rina".
    const struct {
        const char* name;
        QString id;
        QString tokenName;
        bool whatsApp;
        QString editorName; // when the editor opens
    } cases[] = {
        {"stored with phone", QString::fromStdString(withPhone.id), "Budi", true, {}},
        {"stored without phone", QString::fromStdString(withoutPhone.id), "Sari lama", false, "Sari"},
        {"missing: the token's name", "p-missing", "Rina", false, "Rina"},
        {"missing and unnamed", "p-missing", "", false, "Contact"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // A new spy for each case starts its count at zero; the URL opener is shared by the cases
        // and has to be cleared by hand.
        QSignalSpy edits(c.vm.get(), &BlankCanvasViewModel::editPersonRequested);
        c.f.urlOpener->requested.clear();
        c.actions().handlePersonTap(t.id, t.tokenName);
        EXPECT_EQ(!c.f.urlOpener->requested.isEmpty(), t.whatsApp);
        EXPECT_FALSE(c.actions().showPersonActionDialog()); // never a dialog
        // This stops the test on a wrong count, because front() below needs an element.
        ASSERT_EQ(edits.size(), t.whatsApp ? 0 : 1);
        if (!t.whatsApp) {
            const QVariantMap fields = edits.front().front().toMap();
            EXPECT_EQ(fields.value("name").toString(), t.editorName);
            // The id is passed on even when no such person is stored, so a save can bring back the
            // person the token names instead of making another.
            EXPECT_EQ(fields.value("id").toString(), t.id);
        }
    }
    EXPECT_TRUE(c.f.urlOpener->requested.isEmpty() || c.f.urlOpener->requested.front().contains("6281234567890"));
}

TEST(CanvasPersonActions, LongPressDialogTextsAndButtons) {
    Canvas c;
    const Person budi = c.person("Budi", "6281234567890");
    const Person sari = c.person("Sari");
    CanvasPlaceAndPersonActions& a = c.actions();
    // Nothing long-pressed yet.
    EXPECT_EQ(a.personActionTitle(), "Contact");
    EXPECT_EQ(a.personActionMessage(), "");
    EXPECT_TRUE(a.personActionButtons().isEmpty());

    // The phone decides between the full set of buttons and "Add Number", and the offset decides
    // only whether "Remove" is offered. Offset 0 is a real place at the start of the body; -1
    // means there is none, so that case has just "Add Number" and "Cancel".
    const struct {
        const char* name;
        int at;
        QString id;
        QString tokenName;
        QString title;
        QString message;
        QStringList buttons;
    } cases[] = {
        {"with phone", 4, QString::fromStdString(budi.id), "Budi", "@Budi",
         QString::fromStdString(QuilletCanvasFormatter::formatPhoneDisplay("6281234567890")),
         {"WhatsApp", "Call", "Copy Number", "Edit Contact", "Remove", "Cancel"}},
        {"without phone", 0, QString::fromStdString(sari.id), "Sari", "@Sari", "No WhatsApp number",
         {"Add Number", "Remove", "Cancel"}},
        {"found nowhere, unnamed", 2, "p-missing", "", "@Contact", "No WhatsApp number",
         {"Add Number", "Remove", "Cancel"}},
        {"no place in the body", -1, QString::fromStdString(sari.id), "Sari", "@Sari", "No WhatsApp number",
         {"Add Number", "Cancel"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // Closed before each press, so the open dialog seen below comes from this press and not
        // from the case before.
        a.setShowPersonActionDialog(false);
        a.handlePersonLongPress(t.at, t.id, t.tokenName);
        EXPECT_TRUE(a.showPersonActionDialog());
        EXPECT_EQ(a.personActionTitle(), t.title);
        EXPECT_EQ(a.personActionMessage(), t.message);
        EXPECT_EQ(titles(a.personActionButtons()), t.buttons);
        // The cancel button is marked by a flag in its map, not only by its title, and it comes
        // last in each set.
        EXPECT_EQ(a.personActionButtons().back().toMap().value("cancel").toBool(), true);
    }
}

TEST(CanvasPersonActions, DialogButtonsUseThePersonOfTheLongPress) {
    Canvas c;
    const Person budi = c.person("Budi", "6281234567890");
    CanvasPlaceAndPersonActions& a = c.actions();
    a.handlePersonLongPress(3, QString::fromStdString(budi.id), "Budi");
    // A later change of the stored number is not read again.
    c.store->repo().updatePerson(budi.id, std::nullopt, std::string("6289999999999"), std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt);
    // Without this reload the store would still hold the old number, and the checks below could
    // not tell the dialog's own copy from a stale list.
    c.store->reloadAll();

    // Running an action closes the dialog. The copied text is the display form, so 6281234567890
    // becomes "+62 812-3456-7890", not the raw digits.
    a.runPersonAction("copyNumber");
    EXPECT_FALSE(a.showPersonActionDialog());
    EXPECT_EQ(c.f.clipboard->text(), "+62 812-3456-7890");

    QSignalSpy edits(c.vm.get(), &BlankCanvasViewModel::editPersonRequested);
    // The dialog is already closed by now, yet the person of the long press is kept, so further
    // actions still work on Budi with the old number.
    a.runPersonAction("edit");
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.front().front().toMap().value("phone").toString(), "6281234567890");

    // Nothing is pending after copy, edit and cancel: of the actions run here only "remove" asks
    // the editor for a change. It carries both the offset and the person's id, so the editor can
    // check what stands there before deleting.
    a.runPersonAction("cancel");
    EXPECT_FALSE(c.pending());
    a.runPersonAction("remove");
    EXPECT_EQ(c.pending(), CanvasEditorAction::removeTokenAt(3, QString::fromStdString(budi.id)));
}

// "Remove" takes the token only when the long-pressed person's token still stands at its offset:
// a file token that moved there (an import finishing meanwhile) keeps its attachment.
TEST(CanvasPersonActions, RemoveTakesOnlyThatPersonsToken) {
    // In the document a token is one character, so in "a [[person:p1|Ana]] b" Ana's token stands
    // at offset 2, after "a" and the blank. The last case leaves a body of one character, where
    // offset 2 lies past the end. A successful removal leaves both blanks, hence "a  b".
    const struct {
        const char* name;
        QString bodyAtRemove;
        QString bodyAfter;
    } cases[] = {
        {"still there", "a [[person:p1|Ana]] b", "a  b"},
        {"a file token moved there", "a [[file:f1|foto.png]] b", "a [[file:f1|foto.png]] b"},
        {"another person moved there", "a [[person:p2|Budi]] b", "a [[person:p2|Budi]] b"},
        {"plain text there now", "a Ana b", "a Ana b"},
        {"body shorter now", "a", "a"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Canvas c;
        QTextDocument document;
        RichCanvasTextView editor;
        editor.attach(&document);
        editor.update("a [[person:p1|Ana]] b", std::nullopt);
        // The id p1 is not in the store; the press works from the offset, id and name it is given.
        c.actions().handlePersonLongPress(2, "p1", "Ana");

        // The body changes between the press and "Remove", while the action still holds offset 2
        // and p1.
        editor.update(t.bodyAtRemove, std::nullopt);
        c.actions().runPersonAction("remove");
        // The request is made whatever the body now holds. The comparison with the token at the
        // offset happens in perform(), which the test calls itself because this editor is not
        // connected to the view model.
        ASSERT_TRUE(c.pending());
        editor.perform(*c.pending());
        EXPECT_EQ(editor.serializeMarkdown(), t.bodyAfter);
    }
}

TEST(CanvasPersonActions, PickerChoiceAndRequestGoToTheEditor) {
    Canvas c;
    CanvasPlaceAndPersonActions& a = c.actions();
    // The query is kept by the actions object, where the picker's model picks it up when it is
    // opened.
    a.requestPersonPicker("an");
    EXPECT_TRUE(a.showPersonSheet());
    EXPECT_EQ(a.personPickerInitialQuery(), "an");
    a.selectPerson("p1", "Ana");
    EXPECT_EQ(c.pending(), CanvasEditorAction::insertPersonToken("p1", "Ana"));
}

// The person editor's save re-reads the item; a failed or empty read keeps the screen's copy.
TEST(CanvasPersonActions, SavedPersonRereadsTheItem) {
    Canvas c;
    const Person ana = c.person("Ana");
    // Written through the repository with no reload, so only rereadItem() can bring Ana into the
    // view model's item.
    c.store->repo().updateItem(c.item.id, ItemPatch{.peopleIds = std::vector<std::string>{ana.id}});
    QSignalSpy changed(c.vm.get(), &BlankCanvasViewModel::itemChanged);
    c.vm->rereadItem();
    EXPECT_EQ(changed.size(), 1);
    ASSERT_EQ(c.vm->item().people.size(), 1u);
    EXPECT_EQ(c.vm->item().people.front().name, "Ana");

    // With the row gone the read finds no item. The view model then keeps its copy with Ana in it
    // and sends no second itemChanged, so the count stays at 1.
    c.store->repo().deleteItem(c.item.id);
    c.vm->rereadItem();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(c.vm->item().people.size(), 1u);
}

// ---- Place tokens ----------------------------------------------------------------------------

TEST(CanvasPlaceActions, InsertedPlaceIsToasted) {
    Canvas c;
    // A pasted coordinate pair takes the same road as a picked place.
    const auto pasted = QuilletCanvasFormatter::parseMapsPaste("-6.175392,106.827153");
    // The parse result is optional and is dereferenced on the next lines, so a failed parse has to
    // end the test here.
    ASSERT_TRUE(pasted);
    c.actions().insertLocationInline(QString::fromStdString(pasted->label), QString::fromStdString(pasted->target));
    EXPECT_EQ(c.pending(), CanvasEditorAction::insertLocationToken(QString::fromStdString(pasted->label),
                                                                    QString::fromStdString(pasted->target)));
    EXPECT_EQ(toastText(*c.store), "Added: " + QString::fromStdString(pasted->label));
}

TEST(CanvasPlaceActions, TappedPlaceOpensItsMapOrToasts) {
    Canvas c;
    c.actions().openLocationInAppleMaps("Monas", "-6.17539,106.82715");
    ASSERT_EQ(c.f.urlOpener->requested.size(), 1);
    ASSERT_EQ(c.f.urlOpener->opened.size(), 1);
    EXPECT_EQ(c.f.urlOpener->opened.front().host(), "www.openstreetmap.org"); // the web map
    EXPECT_EQ(toastText(*c.store), "");

    // With neither label nor target there is no link to build: the opener is not asked, its count
    // stays at 1, and the toast is the only result.
    c.actions().openLocationInAppleMaps("", "");
    EXPECT_EQ(c.f.urlOpener->requested.size(), 1);
    EXPECT_EQ(toastText(*c.store), "Cannot open Maps");

    // A link the desktop refuses is reported as the home list reports one.
    c.f.urlOpener->handlerAvailable = false;
    // Here a link does exist and the opener turns it down, so the toast differs from the one for
    // an empty place, and a line is written to the console too.
    c.actions().openLocationInAppleMaps("Monas", "-6.17539,106.82715");
    EXPECT_EQ(toastText(*c.store), "Cannot open link");
    EXPECT_TRUE(c.f.console->lines.back().startsWith("[Quillet openURL error] "));
}

// ---- Location picker -------------------------------------------------------------------------

namespace {

// The sheet holds a pointer to the canvas's actions, so the canvas is declared first and outlives
// it. The sheet sits in a unique_ptr so that a test can destroy it early, as closing the picker
// does.
struct LocationPicker {
    Canvas c;
    std::unique_ptr<LocationPickerSheetModel> sheet = std::make_unique<LocationPickerSheetModel>();
    std::unique_ptr<QSignalSpy> closes;

    LocationPicker() {
        sheet->setActions(&c.actions());
        closes = std::make_unique<QSignalSpy>(sheet.get(), &LocationPickerSheetModel::closeRequested);
    }
    // Without suggestions the search is left unanswered, and the rows then come from the typed
    // text alone.
    void type(const QString& text, const QList<PlaceSuggestion>& suggestions = {}) {
        sheet->setQuery(text);
        if (!suggestions.isEmpty()) c.f.placeSearch->answer(suggestions);
    }
    // Empty both when nothing is pending and when the pending action is of another kind, so a
    // value proves that a place was chosen.
    std::optional<CanvasEditorAction::InsertLocationToken> inserted() const {
        const auto action = c.pending();
        if (!action) return std::nullopt;
        if (const auto* place = std::get_if<CanvasEditorAction::InsertLocationToken>(&action->value)) return *place;
        return std::nullopt;
    }
};

} // namespace

TEST(LocationPickerSheet, RowsFollowTheTypedText) {
    const auto pasted = QuilletCanvasFormatter::parseMapsPaste("-6.2,106.8");
    ASSERT_TRUE(pasted);
    // Any character, even a blank, brings the clear button. The Save row needs text that is left
    // after trimming and is not read as coordinates, so "  Monas " offers Save "Monas" while
    // "-6.2,106.8" offers the pasted row instead.
    const struct {
        const char* name;
        QString text;
        bool clear, pastedRow, saveRow;
        QString pastedLabel, saveTitle;
    } cases[] = {
        {"empty", "", false, false, false, "", ""},
        {"blanks", "   ", true, false, false, "", ""},
        {"a name", "  Monas ", true, false, true, "", "Save \"Monas\""},
        {"coordinates", "-6.2,106.8", true, true, false, QString::fromStdString(pasted->label), ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // A fresh picker for each case keeps one case's text and pending action out of the next.
        LocationPicker p;
        p.type(t.text);
        EXPECT_EQ(p.sheet->showClearButton(), t.clear);
        EXPECT_EQ(p.sheet->hasPastedLocation(), t.pastedRow);
        EXPECT_EQ(p.sheet->showSaveRow(), t.saveRow);
        EXPECT_EQ(p.sheet->pastedLabel(), t.pastedLabel);
        if (t.saveRow) {
            EXPECT_EQ(p.sheet->saveRowTitle(), t.saveTitle);
        }
    }
}

TEST(LocationPickerSheet, ReturnChoosesPastedThenFirstSuggestionThenTheLabel) {
    const auto pasted = QuilletCanvasFormatter::parseMapsPaste("-6.2,106.8");
    // A chosen suggestion's coordinates are written with five decimals, so -6.175392,106.827153
    // becomes "-6.17539,106.82715". A place chosen by its label alone has an empty target. Blank
    // text offers no row, so Return neither inserts nor closes.
    const struct {
        const char* name;
        QString text;
        bool suggestions;
        bool chooses;
        QString label, target;
    } cases[] = {
        {"pasted beats suggestions", "-6.2,106.8", true, true, QString::fromStdString(pasted->label),
         QString::fromStdString(pasted->target)},
        {"first suggestion, not the Save row", "mon", true, true, "Monas", "-6.17539,106.82715"},
        {"the label alone", "Warung Bu Sri", false, true, "Warung Bu Sri", ""},
        {"empty field, none", "", false, false, "", ""},
        {"blanks, none", "  ", false, false, "", ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        LocationPicker p;
        p.type(t.text, t.suggestions ? QList{suggestion("Monas", "Gambir, Jakarta", -6.175392, 106.827153),
                                             suggestion("Monas Mall", "", -6.2, 106.8)}
                                     : QList<PlaceSuggestion>{});
        p.sheet->submit();
        settle();
        EXPECT_EQ(p.closes->size(), t.chooses ? 1 : 0);
        const auto place = p.inserted();
        // For the cases that choose nothing, the absence of a place is the whole check, and the
        // loop moves on.
        ASSERT_EQ(place.has_value(), t.chooses);
        if (!place) continue;
        EXPECT_EQ(place->label, t.label);
        EXPECT_EQ(place->target, t.target);
        EXPECT_EQ(toastText(*p.c.store), "Added: " + t.label);
    }
}

TEST(LocationPickerSheet, ArrowKeysMoveWhatReturnChooses) {
    const auto pasted = QuilletCanvasFormatter::parseMapsPaste("-6.2,106.8");
    const QList<PlaceSuggestion> two{suggestion("Monas", "Gambir, Jakarta", -6.175392, 106.827153),
                                     suggestion("Monas Mall", "", -6.2, 106.8)};
    // Highlight numbers count the visible rows in order: pasted place, suggestions, Save row. For
    // "mon" that is 0 Monas, 1 Monas Mall, 2 Save, so three Downs stop at 2. With coordinates the
    // pasted place is 0 and Monas moves to 1.
    const struct {
        const char* name;
        QString text;
        bool suggestions;
        std::vector<Qt::Key> keys;
        int highlighted;
        QString label;
    } cases[] = {
        {"second suggestion", "mon", true, {Qt::Key_Down}, 1, "Monas Mall"},
        {"on to the Save row, no further", "mon", true, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 2, "mon"},
        {"back up", "mon", true, {Qt::Key_PageDown, Qt::Key_Up}, 1, "Monas Mall"},
        {"after the pasted place", "-6.2,106.8", true, {Qt::Key_Down}, 1, "Monas"},
        {"the pasted place again", "-6.2,106.8", true, {Qt::Key_Down, Qt::Key_PageUp}, 0,
         QString::fromStdString(pasted->label)},
        {"the Save row alone", "Warung", false, {Qt::Key_Up, Qt::Key_Down}, 0, "Warung"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        LocationPicker p;
        p.type(t.text, t.suggestions ? two : QList<PlaceSuggestion>{});
        EXPECT_EQ(p.sheet->highlightedRow(), 0);
        // The result says whether the key was taken, not whether the highlight moved: Down on the
        // last row and Up on the first still return true, so the text field does not act on them.
        for (Qt::Key key : t.keys) EXPECT_TRUE(p.sheet->moveHighlight(key, Qt::NoModifier, 5));
        EXPECT_EQ(p.sheet->highlightedRow(), t.highlighted);
        p.sheet->submit();
        settle();
        const auto place = p.inserted();
        ASSERT_TRUE(place);
        EXPECT_EQ(place->label, t.label);
    }
    // The field keeps its own keys, and a new keystroke starts the rows over.
    LocationPicker p;
    p.type("mon", two);
    EXPECT_FALSE(p.sheet->moveHighlight(Qt::Key_Home, Qt::NoModifier, 5));
    EXPECT_FALSE(p.sheet->moveHighlight(Qt::Key_Down, Qt::ShiftModifier, 5));
    EXPECT_TRUE(p.sheet->moveHighlight(Qt::Key_Down, Qt::NoModifier, 5));
    // highlightedCompletion() counts within the suggestions only. With no pasted row above them it
    // equals the row number, here 1 for Monas Mall.
    EXPECT_TRUE(p.sheet->highlightedCompletion() == 1 && !p.sheet->saveHighlighted());
    p.type("mona");
    EXPECT_EQ(p.sheet->highlightedRow(), 0);
    // An empty field has no rows left, and -1 stands for no highlight.
    p.sheet->setQuery("");
    EXPECT_EQ(p.sheet->highlightedRow(), -1);
}

TEST(LocationPickerSheet, BlankingTheFieldClearsTheSuggestionsWithoutSearching) {
    LocationPicker p;
    p.type("mon", {suggestion("Monas", "Jakarta", -6.2, 106.8)});
    // Confirms there is a suggestion to lose, so the zero after blanking means something.
    EXPECT_EQ(p.sheet->search()->completions()->rowCount(), 1);
    p.type("  ");
    EXPECT_EQ(p.sheet->search()->completions()->rowCount(), 0);
    // Only "mon" reached the search; the blanks cleared the list without a request of their own.
    EXPECT_EQ(p.c.f.placeSearch->searches, std::vector<QString>{"mon"});
}

// What counts is how far the request had come when the sheet closed. Once a fix has arrived and
// its place is being looked up, the answer is still inserted; while the fix itself is awaited,
// closing ends the request.
TEST(LocationPickerSheet, LookupEndingAfterCloseStillInsertsAWaitingFixDoesNot) {
    {
        LocationPicker p;
        p.sheet->useCurrentLocation();
        EXPECT_EQ(p.sheet->search()->gpsStatus(), "Locating\u2026");
        p.c.f.positionSource->deliver(-6.175392, 106.827153);
        EXPECT_EQ(p.sheet->search()->gpsStatus(), "Resolving place\u2026");
        // The model is really destroyed here, so finishing the lookup must not rely on it being
        // alive.
        p.sheet.reset(); // "Close"
        p.c.f.placeSearch->answerReverse(ReversePlace{"Monas", "Jakarta"});
        const auto place = p.inserted();
        ASSERT_TRUE(place);
        EXPECT_EQ(place->label, "Monas, Jakarta");
        EXPECT_EQ(place->target, "-6.17539,106.82715");
        EXPECT_EQ(toastText(*p.c.store), "Added: Monas, Jakarta");
    }
    {
        LocationPicker p;
        p.sheet->useCurrentLocation();
        p.sheet.reset(); // "Close" while waiting for the fix
        p.c.f.positionSource->deliver(-6.175392, 106.827153);
        settle();
        // The late fix does not even start a reverse lookup, so nothing can be inserted or toasted
        // afterwards.
        EXPECT_TRUE(p.c.f.placeSearch->reverses.empty());
        EXPECT_FALSE(p.inserted());
        EXPECT_EQ(toastText(*p.c.store), "");
    }
}

// ---- Person picker ---------------------------------------------------------------------------

namespace {

// Unlike the location picker, the sheet is not built with the struct but in open(), so a test can
// first add people, set the access status or install a prompt.
struct PersonPicker {
    Canvas c;
    std::unique_ptr<PersonPickerSheetModel> sheet;
    std::unique_ptr<QSignalSpy> closes;

    explicit PersonPicker(ContactsAuthorization status = ContactsAuthorization::authorized) {
        c.contacts->status = status;
        c.contacts->contacts = {contact("c1", "Citra", "6281300000001"), contact("c2", "Dewi", "6281300000002")};
    }
    // Follows the order of the real picker: the request stores the query, the model takes the
    // actions, and appear() starts the reading of contacts. The spy is in place before appear(),
    // so an early close would be counted, and settle() lets the loaded contacts arrive.
    void open(const QString& initialQuery = {}) {
        c.actions().requestPersonPicker(initialQuery);
        sheet = std::make_unique<PersonPickerSheetModel>();
        sheet->setActions(&c.actions());
        closes = std::make_unique<QSignalSpy>(sheet.get(), &PersonPickerSheetModel::closeRequested);
        sheet->appear();
        settle();
    }
    // Titles are read through the model's role, in row order, so a number passed to chooseRow() is
    // an index into this list.
    QStringList rowTitles() const {
        QStringList out;
        PersonPickerModel* rows = sheet->rows();
        for (int i = 0; i < rows->rowCount(); ++i)
            out << rows->data(rows->index(i), PersonPickerModel::TitleRole).toString();
        return out;
    }
};

} // namespace

TEST(PersonPickerSheet, AddressBookIsReadOnShowingOnlyWithAccessAndNeverAsked) {
    // Stored people are listed whatever the access, and only the address book's Citra and Dewi
    // depend on it. "New Contact..." stays last in each case.
    const struct {
        const char* name;
        ContactsAuthorization status;
        bool authorized;
        QStringList rows;
    } cases[] = {
        {"granted", ContactsAuthorization::authorized, true, {"@Ana", "Citra", "Dewi", "New Contact..."}},
        {"undecided", ContactsAuthorization::notDetermined, false, {"@Ana", "New Contact..."}},
        {"denied", ContactsAuthorization::denied, false, {"@Ana", "New Contact..."}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        PersonPicker p(t.status);
        int asked = 0;
        // The prompt would grant access at once, so a picker that asked on opening would be caught
        // by the count, and in the undecided case it could show up in the rows as well.
        p.c.contacts->setAccessPrompt([&](const QString&) {
            ++asked;
            return QtFuture::makeReadyFuture(true);
        });
        p.c.person("Ana");
        p.open();
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(p.sheet->contactsAuthorized(), t.authorized);
        EXPECT_FALSE(p.sheet->loadingApple());
        EXPECT_EQ(p.rowTitles(), t.rows);
    }
}

TEST(PersonPickerSheet, IncludeButtonAsksOnceThenShowsTheContacts) {
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "allowed" : "refused");
        PersonPicker p(ContactsAuthorization::notDetermined);
        // The test holds the promise itself, so it can look at the sheet between the question and
        // the answer.
        QPromise<bool> answer;
        int asked = 0;
        p.c.contacts->setAccessPrompt([&](const QString&) {
            ++asked;
            return answer.future();
        });
        p.open();
        p.sheet->includeContacts();
        // Loading starts with the question and lasts until the answer has been handled, whether it
        // is yes or no.
        EXPECT_TRUE(p.sheet->loadingApple());
        answer.start();
        answer.addResult(allow);
        answer.finish();
        settle();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(p.sheet->contactsAuthorized(), allow);
        EXPECT_FALSE(p.sheet->loadingApple());
        // The two matches are the fixture's Citra and Dewi; a refusal leaves the list empty.
        EXPECT_EQ(p.sheet->rows()->appleMatches().size(), allow ? 2 : 0);
    }
}

TEST(PersonPickerSheet, StartsWithTheCanvasQueryAndTrimsTheNewPersonsName) {
    PersonPicker p;
    p.c.person("Ana");
    p.open(" ana ");
    // The query keeps its blanks as given, and only the matching and the new name use the trimmed
    // text. Ana matches "ana" in spite of the capital, yet the Add row is still offered, so a
    // second person of that name can be made.
    EXPECT_EQ(p.sheet->query(), " ana ");
    EXPECT_EQ(p.rowTitles(), QStringList({"@Ana", "Add \"ana\""}));
    QSignalSpy editor(p.sheet.get(), &PersonPickerSheetModel::newContactRequested);
    // Row 1 is the Add row. It only asks for the person editor; the sheet stays open, and nothing
    // is inserted until a saved person comes back.
    p.sheet->chooseRow(1);
    ASSERT_EQ(editor.size(), 1);
    EXPECT_EQ(editor.front().front().toString(), "ana");
    EXPECT_EQ(p.closes->size(), 0);

    // The editor's save chooses the stored person.
    const Person made = p.c.person("ana");
    // The id decides which person is inserted, which matters here because "Ana" and "ana" are both
    // stored.
    p.sheet->chooseSavedPerson(QVariantMap{{"id", QString::fromStdString(made.id)}, {"name", "ana"}});
    EXPECT_EQ(p.c.pending(), CanvasEditorAction::insertPersonToken(QString::fromStdString(made.id), "ana"));
    EXPECT_EQ(p.closes->size(), 1);
}

TEST(PersonPickerSheet, ChoosingAPersonOrAContact) {
    PersonPicker p;
    const Person ana = p.c.person("Ana");
    p.open();
    // The rows are Ana, Citra, Dewi and "New Contact...", so 0 is a stored person, whose token can
    // be inserted at once with the id already known.
    p.sheet->chooseRow(0);
    EXPECT_EQ(p.c.pending(), CanvasEditorAction::insertPersonToken(QString::fromStdString(ana.id), "Ana"));
    EXPECT_EQ(p.closes->size(), 1);

    // An address-book contact is stored first, then chosen.
    p.sheet->chooseRow(1);
    // Storing the contact gives it an id the test cannot know beforehand, so the person is looked
    // up by name to build the expected token.
    const auto stored = std::find_if(p.c.store->people().begin(), p.c.store->people().end(),
                                     [](const Person& x) { return x.name == "Citra"; });
    ASSERT_NE(stored, p.c.store->people().end());
    EXPECT_EQ(p.c.pending(), CanvasEditorAction::insertPersonToken(QString::fromStdString(stored->id), "Citra"));
    // Nothing here acts on closeRequested, so the same model serves both choices and the spy
    // counts one signal for each.
    EXPECT_EQ(p.closes->size(), 2);
    EXPECT_EQ(toastText(*p.c.store), "Saved & synced @Citra");
    // Stored now, so no longer offered.
    EXPECT_EQ(p.rowTitles(), QStringList({"@Ana", "@Citra", "Dewi", "New Contact..."}));
}

TEST(PersonPickerSheet, ReturnChoosesTheHighlightedRow) {
    PersonPicker p;
    p.c.person("Ana");
    const Person budi = p.c.person("Budi");
    p.open();
    // Ana, Budi, Citra, Dewi, "New Contact...": nothing is highlighted before a key or a query.
    EXPECT_EQ(p.sheet->highlightedRow(), -1);
    // Return with no highlighted row chooses nothing and leaves the sheet open.
    p.sheet->submit();
    EXPECT_EQ(p.closes->size(), 0);
    // From -1 the first Down lands on row 0. The last argument is the size of a page: one page
    // down goes from 0 to 3, and the next would reach 6 but stops at the last row, 4.
    EXPECT_TRUE(p.sheet->moveHighlight(Qt::Key_Down, Qt::NoModifier, 3));
    EXPECT_EQ(p.sheet->highlightedRow(), 0);
    EXPECT_TRUE(p.sheet->moveHighlight(Qt::Key_PageDown, Qt::NoModifier, 3));
    EXPECT_EQ(p.sheet->highlightedRow(), 3);
    EXPECT_TRUE(p.sheet->moveHighlight(Qt::Key_PageDown, Qt::NoModifier, 3));
    EXPECT_EQ(p.sheet->highlightedRow(), 4);
    EXPECT_FALSE(p.sheet->moveHighlight(Qt::Key_End, Qt::NoModifier, 3));
    // Typing starts over at the first row.
    p.sheet->setQuery("b");
    EXPECT_EQ(p.sheet->highlightedRow(), 0);
    // Up on the first row is taken without moving, so Return still chooses row 0, which is Budi
    // now that "b" has filtered Ana out.
    EXPECT_TRUE(p.sheet->moveHighlight(Qt::Key_Up, Qt::NoModifier, 3));
    p.sheet->submit();
    EXPECT_EQ(p.c.pending(), CanvasEditorAction::insertPersonToken(QString::fromStdString(budi.id), "Budi"));
    EXPECT_EQ(p.closes->size(), 1);
}

TEST(PersonPickerSheet, FailedPromotionKeepsTheSheet) {
    PersonPicker p;
    p.open();
    // The trigger makes each insert into people fail. It is added after the sheet has opened, so
    // the contacts are listed as usual and only the storing goes wrong.
    p.c.store->db().execScript("CREATE TRIGGER no_people BEFORE INSERT ON people BEGIN "
                               "SELECT RAISE(ABORT, 'no people'); END;");
    p.sheet->chooseRow(0); // Citra
    // With no stored person there is no id for a token, so nothing is inserted and the sheet stays
    // for another try. Citra is still offered as a contact because she was not stored.
    EXPECT_EQ(p.closes->size(), 0);
    EXPECT_FALSE(p.c.pending());
    EXPECT_EQ(p.rowTitles(), QStringList({"Citra", "Dewi", "New Contact..."}));
}
