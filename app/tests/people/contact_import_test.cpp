// Both contact import sheets: their rules in C++ over a temporary store, then the sheets offscreen
// with clicks; any QML warning fails.
#include "people/contact_import_model.h"
#include "people/search_lowering.h"
#include "support/fake_sync_backend.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"
#include "support/toast_text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Exercises the contact import model twice over: first directly in C++, then through the two QML
// sheets that host it. The rule tests seed a temporary store, hand candidates to the model, toggle
// and import, and then read back the people, the toast and the dismiss signal. Imports and address
// book answers arrive through queued events, so results are checked after those events have run.
// The address book tests also answer the store's access question before any list can arrive. In
// the sheet tests the model belongs to the sheet and the store to the fixture, so a click can be
// checked on screen, in the model and in the store.
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// The phone is the digit form that matching compares, such as 6281234567890, while rawPhone is the
// text as the file wrote it. The contact id stays at its default, which marks a candidate as
// coming from a file; contact() below fills it in.
AppleContactCandidate candidate(const QString& id, const QString& name, const QString& phone = {},
                                const QString& rawPhone = {}, const QString& org = {},
                                const QString& nickname = {}) {
    return AppleContactCandidate{.id = id, .name = name, .phone = phone, .rawPhone = rawPhone, .org = org,
                                 .nickname = nickname};
}

// From the address book: the id is the contact's.
AppleContactCandidate contact(const QString& id, const QString& name, const QString& phone) {
    AppleContactCandidate c = candidate(id, name, phone, phone);
    c.appleContactId = id;
    return c;
}

// Reads through rowCount and candidateAt, so the result holds the rows left by the search, in the
// order shown, and not the full candidate list.
QStringList shownIds(const ContactImportModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) out << model.candidateAt(row).id;
    return out;
}

// A QSet has no fixed iteration order, so the ids are sorted before they are compared with a
// literal list.
QStringList sorted(QSet<QString> ids) {
    QStringList out(ids.begin(), ids.end());
    out.sort();
    return out;
}

// A failed ASSERT leaves only this helper, not the calling test, which then goes on without the
// file. The QFile closes at the end of the function, so the data is on disk when the caller lets
// the model read it.
void writeFile(const QString& path, const QByteArray& data) {
    // QFile creates the file but not its folders, so the parent path has to exist before open.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// An empty tel leaves the TEL line out altogether, which gives a contact without a number rather
// than one with a blank number.
QByteArray card(const QByteArray& fn, const QByteArray& tel, const QByteArray& uid) {
    QByteArray out = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + fn + "\r\nUID:" + uid + "\r\n";
    if (!tel.isEmpty()) out += "TEL;TYPE=CELL:" + tel + "\r\n";
    return out + "END:VCARD\r\n";
}

// Lets queued results arrive until `done` holds: the address book is read on a pool thread.
template <typename Done> void processUntil(Done done) {
    // After ten seconds the loop gives up without reporting anything; the expectations that follow
    // the call are what fail then. The deadline keeps a result that never arrives from hanging the
    // whole run.
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Which candidates count as stored already: by phone, by name only where the store would merge
// the namesake, and for the address book by contact id or phone, never by name.
TEST(ContactImportRules, SavedMarks) {
    struct Stored {
        const char* name;
        const char* phone;
        const char* appleId;
    };
    // The people are stored first and the candidate is then judged against them. A name counts
    // without regard to case, and one phone-less namesake is enough: with Budi at 6282222222222
    // and a budi without a number, the candidate Budi at 6281111111111 is marked saved.
    struct Case {
        const char* what;
        ContactImportModel::Source source;
        std::vector<Stored> people;
        AppleContactCandidate candidate;
        bool saved;
    };
    const auto file = ContactImportModel::ContactsFile;
    const auto book = ContactImportModel::AddressBook;
    const Case cases[] = {
        {"same phone", file, {{"Someone", "6281111111111", ""}}, candidate("c", "Ana", "6281111111111"), true},
        {"phone-less, name in other case", file, {{"Ana Putri", "6281111111111", ""}}, candidate("c", "ana PUTRI"), true},
        {"empty phones never match", file, {{"Other", "", ""}}, candidate("c", "Ana"), false},
        {"namesake with another phone", file, {{"Budi", "6282222222222", ""}}, candidate("c", "Budi", "6281111111111"), false},
        {"phone-less namesake", file, {{"Budi", "", ""}}, candidate("c", "Budi", "6281111111111"), true},
        {"one of two namesakes phone-less", file, {{"Budi", "6282222222222", ""}, {"budi", "", ""}},
         candidate("c", "Budi", "6281111111111"), true},
        {"nobody", file, {}, candidate("c", "Ana", "6281111111111"), false},
        {"book: same contact, phone changed", book, {{"Ana", "6289999999999", "ab-1"}}, contact("ab-1", "Ana", "6281111111111"), true},
        {"book: other contact, same phone", book, {{"Ana", "6281111111111", "ab-9"}}, contact("ab-1", "Ann", "6281111111111"), true},
        {"book: shared name alone", book, {{"Ana", "", ""}}, contact("ab-1", "Ana", "6281111111111"), false},
        {"book: empty phones never match", book, {{"Zed", "", ""}}, contact("ab-1", "Ana", ""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh store for each case, so that people stored for one row cannot mark the candidate
        // of the next.
        StoreFixture f;
        AppStore& store = f.store();
        // These rows go straight to the repository, past the store, so the reload below is needed
        // before the model compares against the store's people.
        for (const Stored& p : c.people) store.repo().createPerson(p.name, p.phone, "", {}, "", p.appleId);
        store.reloadAll();
        ContactImportModel model;
        model.setSource(c.source);
        model.setStore(&store);
        model.setCandidates({c.candidate});
        // The mark is asked for twice, once by the method and once through the row's role, because
        // the two must not drift apart.
        EXPECT_EQ(model.isAlreadySaved(c.candidate), c.saved);
        EXPECT_EQ(model.data(model.index(0), ContactImportModel::SavedRole).toBool(), c.saved);
    }
}

// The mark promises what the import does: an update of the stored namesake, or a second person.
TEST(ContactImportRules, NameMatchFollowsTheMerge) {
    // The stored number decides the outcome. Budi at 6282222222222 differs from the incoming
    // 6281111111111, so no mark is shown and the import leaves two Budis. A Budi without a number
    // is marked, takes the incoming phone and stays the only one.
    struct Case {
        const char* storedPhone;
        bool saved;
        std::size_t budis;
    } cases[] = {{"6282222222222", false, 2}, {"", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedPhone);
        StoreFixture f;
        AppStore& store = f.store();
        // The returned person is kept for its id, which is needed after the import to look up the
        // same record again.
        const Person stored = store.repo().createPerson("Budi", c.storedPhone, "", {}, "", "");
        store.reloadAll();
        ContactImportModel model;
        model.setStore(&store);
        const AppleContactCandidate budi = candidate("c", "Budi", "6281111111111");
        model.setCandidates({budi});
        EXPECT_EQ(model.isAlreadySaved(budi), c.saved);

        // Selection goes by the candidate's id, here "c", and not by the id of the stored person.
        model.toggle("c");
        model.importSelected();
        deliverPostedEvents();
        EXPECT_EQ(store.people().size(), c.budis);
        if (c.saved) {
            // Looked up by the old id, so this holds only if the existing record was updated, not
            // if it was replaced by a new one with the same name.
            EXPECT_EQ(store.repo().getPerson(stored.id)->phone, "6281111111111");
        }
        // Stored now by its phone: the mark follows the store's reload.
        EXPECT_TRUE(model.isAlreadySaved(budi));
    }
}

// The characters @ and [ sit directly before A and after Z in ASCII, so the last case catches a
// letter range that is one too wide. The É case checks that letters beyond ASCII are lowered as
// well.
TEST(ContactImportRules, SearchLowering) {
    struct Case {
        const char* text;
        const char* lowered;
    } cases[] = {{"Ana PUTRI 0812", "ana putri 0812"}, {"ÉLODIE Ab", "élodie ab"}, {"", ""}, {"[@Z]", "[@z]"}};
    for (const Case& c : cases) EXPECT_EQ(lowerForSearch(QString::fromUtf8(c.text)), QString::fromUtf8(c.lowered)) << c.text;
}

// No store is set here: searching needs the candidates alone. The one model is reused for all
// queries, so each case also shows that a new text replaces the previous filter instead of
// narrowing it further.
TEST(ContactImportRules, SearchMatchesAnyFieldAnywhere) {
    ContactImportModel model;
    model.setCandidates({candidate("1", "Budi Santoso", "6281234567890", "+62 812-3456-7890"),
                         candidate("2", "Sari", "", "", "PT Maju Jaya", "Dewi"),
                         candidate("3", "Rina", "6281311112222", "0813-1111-2222"),
                         candidate("4", "Anton")});
    struct Case {
        const char* query;
        QStringList ids;
    } cases[] = {
        {"", {"1", "2", "3", "4"}},
        {"   ", {"1", "2", "3", "4"}},
        {"  ANT ", {"1", "4"}},     // "Santoso" and "Anton": not only at word starts
        {"dew", {"2"}},             // nickname
        {"maju", {"2"}},            // organisation
        {"0813", {"3"}},            // the raw phone as written in the file
        {"62812", {"1"}},           // the normalised phone
        {"sari dewi", {"2"}},       // across two fields
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        model.setSearchText(QString::fromUtf8(c.query));
        EXPECT_EQ(shownIds(model), c.ids) << c.query;
        EXPECT_EQ(model.filteredCount(), int(c.ids.size()));
    }
    // The last query, "zzz", is still active. With no rows shown, allFilteredSelected has to be
    // false; a plain check that every shown row is selected would be true for an empty list.
    EXPECT_EQ(model.countText(), "0 contacts · 0 selected");
    EXPECT_FALSE(model.allFilteredSelected());
}

// Select All acts on the shown rows only; the count and the import include hidden selections.
TEST(ContactImportRules, SelectAllUnderASearchAndHiddenSelections) {
    StoreFixture f;
    AppStore& store = f.store();
    ContactImportModel model;
    model.setStore(&store);
    model.setCandidates({candidate("1", "Ana", "6281111111111"), candidate("2", "Andi", "6282222222222"),
                         candidate("3", "Budi", "6283333333333"), candidate("4", "Cici", "6284444444444")});
    EXPECT_EQ(model.selectAllTitle(), "Select All");

    // Cici is chosen before the search and then hidden by it, since "an" matches just Ana and
    // Andi. Her selection has to survive every step below.
    model.toggle("4");
    model.setSearchText("an");
    model.toggleAllFiltered();
    EXPECT_EQ(sorted(model.selectedIds()), (QStringList{"1", "2", "4"}));
    EXPECT_TRUE(model.allFilteredSelected());
    EXPECT_EQ(model.selectAllTitle(), "Clear All");
    // The first number counts the shown rows and the second counts the whole selection, hidden
    // rows included, so the second may be the larger one: 2 shown, 3 selected.
    EXPECT_EQ(model.countText(), "2 contacts · 3 selected");
    EXPECT_EQ(model.importButtonText(), "Import & Sync (3)");

    model.toggleAllFiltered();
    // Clearing takes away the two shown ids and leaves the hidden 4.
    EXPECT_EQ(sorted(model.selectedIds()), QStringList{"4"});
    EXPECT_EQ(model.selectAllTitle(), "Select All");

    // Selects Ana and Andi again and then drops Andi, which leaves 1 and 4 chosen. One shown row
    // without a selection is enough to turn allFilteredSelected off.
    model.toggleAllFiltered();
    model.toggle("2");
    EXPECT_FALSE(model.allFilteredSelected());
    // Model rows count within the filtered list, so index 1 is Andi here.
    EXPECT_FALSE(model.data(model.index(1), ContactImportModel::SelectedRole).toBool());

    // Hidden "Cici" is imported with the shown "Ana", in candidate order.
    QSignalSpy dismissed(&model, &ContactImportModel::dismissRequested);
    model.importSelected();
    deliverPostedEvents();
    QStringList names;
    for (const Person& p : store.people()) names << QString::fromStdString(p.name);
    EXPECT_EQ(names, (QStringList{"Ana", "Cici"}));
    EXPECT_EQ(dismissed.count(), 1);
}

// A single candidate gives the "Save Contact" title and hides the search and the count row. It is
// selected in advance only when the caller asks for that; with two candidates the request has no
// effect.
TEST(ContactImportRules, PreselectionAndTexts) {
    struct Case {
        int candidates;
        bool preselectSingle;
        const char* title;
        bool showsSearch;
        int selected;
    } cases[] = {
        {1, true, "Save Contact", false, 1},
        {1, false, "Save Contact", false, 0},
        {2, true, "Import Contacts", true, 0},
        {0, true, "Import Contacts", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidates);
        ContactImportModel model;
        QList<AppleContactCandidate> list;
        for (int i = 0; i < c.candidates; ++i) list << candidate(QString::number(i), "P" + QString::number(i));
        model.setCandidates(list);
        // Called twice on purpose: if the second call toggled the row, the single candidate would
        // end up unselected and the count would be 0 instead of 1.
        model.preselect(c.preselectSingle);
        // Once per sheet.
        model.preselect(c.preselectSingle);
        EXPECT_EQ(model.navigationTitle(), c.title);
        EXPECT_EQ(model.showsSearch(), c.showsSearch);
        EXPECT_EQ(model.showsCountRow(), c.showsSearch);
        EXPECT_EQ(model.selectedCount(), c.selected);
    }
    ContactImportModel two;
    two.setCandidates({candidate("a", "A"), candidate("b", "B")});
    EXPECT_EQ(two.searchPrompt(), "Search 2 contacts...");
    EXPECT_EQ(two.countText(), "2 contacts · 0 selected");
    EXPECT_EQ(two.emptyText(), "No contacts found.");
}

// With sync configured the import lasts until the sync ends; a second tap meanwhile does nothing.
TEST(ContactImportRules, OneImportUntilTheSyncEnds) {
    StoreFixture f;
    // The sync settings and the fake backend are put in place before the store is first asked for.
    // Keep this order when adding to the setup.
    f.settings()->setValue("quillet.syncMode", "client");
    f.settings()->setValue("quillet.hostURL", "http://host:8080");
    auto backend = std::make_shared<FakeSyncBackend>();
    f.syncBackend = backend;
    AppStore& store = f.store();
    ContactImportModel model;
    model.setStore(&store);
    model.setCandidates({candidate("1", "Ana", "6281111111111")});
    model.preselect(true);
    QSignalSpy dismissed(&model, &ContactImportModel::dismissRequested);

    // Both calls happen before any event is delivered, like a double tap, so the model must
    // already know at the second call that an import is running.
    model.importSelected();
    model.importSelected();
    deliverPostedEvents();
    EXPECT_TRUE(model.isImporting());
    EXPECT_EQ(model.importButtonText(), "Importing...");
    EXPECT_EQ(backend->openRuns(), 1u);
    // The contacts are stored by now, yet the sheet stays open, because dismissal waits for the
    // sync run to end.
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(toastText(store), "Imported 1 · syncing...");

    // Ending the run does not free the model by itself; the result reaches it when the posted
    // events are delivered.
    backend->finishRun(FakeSyncBackend::synced());
    deliverPostedEvents();
    EXPECT_FALSE(model.isImporting());
    EXPECT_EQ(dismissed.count(), 1);
    // Counts ended runs too, so a second tap that was merely put off until the first run finished
    // would show up here as 2.
    EXPECT_EQ(backend->runs.size(), 1u);
    EXPECT_EQ(store.people().size(), 1u);
}

// Storage refuses some of the chosen contacts: the toast says how many went in, the sheet stays
// with its selection, and the next try stores the rest without doubling the ones stored before.
TEST(ContactImportRules, ARefusedImportKeepsTheSheetForAnotherTry) {
    // Run with and without sync, because the two paths end differently: the local import dismisses
    // by itself, the configured one waits for a run.
    for (const bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "with sync" : "local");
        StoreFixture f;
        if (configured) {
            f.settings()->setValue("quillet.syncMode", "client");
            f.settings()->setValue("quillet.hostURL", "http://host:8080");
        }
        auto backend = std::make_shared<FakeSyncBackend>();
        f.syncBackend = backend;
        AppStore& store = f.store();
        ContactImportModel model;
        model.setStore(&store);
        model.setCandidates(
            {candidate("1", "Ana", "6281111111111"), candidate("2", "Budi", "6282222222222")});
        model.toggleAllFiltered();
        QSignalSpy dismissed(&model, &ContactImportModel::dismissRequested);

        // The trigger aborts just the insert of Budi, so Ana goes in and one contact is refused. A
        // TEMP trigger belongs to the database connection that made it, so it acts on the store's
        // writes only while they use the same connection.
        store.db().execute("CREATE TEMP TRIGGER refuse_budi BEFORE INSERT ON people WHEN NEW.name = 'Budi' "
                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
        model.importSelected();
        deliverPostedEvents();
        EXPECT_EQ(toastText(store), "Imported 1 of 2 contacts · storage refused");
        EXPECT_FALSE(model.isImporting());
        // Both contacts remain selected, Ana among them although she is stored already, so the
        // user can retry without choosing again.
        EXPECT_EQ(model.importButtonText(), "Import & Sync (2)");
        EXPECT_EQ(dismissed.count(), 0);
        EXPECT_EQ(store.people().size(), 1u);
        // A partly refused import starts no sync run, even when sync is configured.
        EXPECT_EQ(backend->openRuns(), 0u);

        store.db().execute("DROP TRIGGER refuse_budi");
        // Sends both contacts again. Ana is found by her phone and updated, so the toast counts 2
        // while the store ends with two people and not three.
        model.importSelected();
        if (configured) backend->finishRun(FakeSyncBackend::synced());
        deliverPostedEvents();
        EXPECT_EQ(toastText(store), configured ? "Imported 2 · syncing..." : "Imported 2 contacts");
        EXPECT_EQ(dismissed.count(), 1);
        EXPECT_EQ(store.people().size(), 2u);
    }
}

// Points the contacts folder setting at a folder inside the fixture's temporary home, so the tests
// never read real contacts. The folder does not exist until a test writes a card into it.
class AddressBookImport : public ::testing::Test {
protected:
    void SetUp() override {
        folder = f.homePath() + "/contacts";
        f.settings()->setValue("quillet.contactsFolder", folder);
    }

    StoreFixture f;
    QString folder;
};

TEST_F(AddressBookImport, AskedOnceThenListedAndKept) {
    // Three cards, one of them without a number. Contacts without a phone are left out of the
    // address book list, so two candidates are expected below.
    writeFile(folder + "/people.vcf", card("Budi", "0812 1111 2222", "b") + card("Ana", "0813 3333 4444", "a") +
                                          card("No Phone", "", "n"));
    AppStore& store = f.store();
    // The spy has to exist before loadAddressBook, because the question is raised during that call
    // and not through a later event.
    QSignalSpy asked(&store, &AppStore::contactsAccessRequested);
    ContactImportModel model;
    model.setSource(ContactImportModel::AddressBook);
    model.setStore(&store);
    model.loadAddressBook();
    EXPECT_TRUE(model.isLoading());
    // ASSERT rather than EXPECT: the answer given below makes sense only if exactly one question
    // was asked.
    ASSERT_EQ(asked.count(), 1);
    // Typed while loading: it filters the list that arrives.
    model.setSearchText("bud");
    store.answerContactsAccess(true);
    processUntil([&] { return !model.isLoading(); });
    EXPECT_FALSE(model.accessDenied());
    // The search typed during loading narrows the rows but not the candidates: Budi and Ana both
    // count here, while only Budi matches "bud".
    EXPECT_EQ(model.candidateCount(), 2);
    ASSERT_EQ(model.filteredCount(), 1);
    EXPECT_EQ(model.candidateAt(0).name, "Budi");
    EXPECT_EQ(model.navigationTitle(), "Address Book Contacts");
    EXPECT_EQ(model.searchPrompt(), "Search Address Book contacts...");
    EXPECT_FALSE(model.showsCountRow());

    // Opened again: the answer holds, no second question.
    ContactImportModel again;
    again.setSource(ContactImportModel::AddressBook);
    again.setStore(&store);
    // No answer is given for this second model. If it had to ask again, it would stay in loading
    // until processUntil ran out of time.
    again.loadAddressBook();
    processUntil([&] { return !again.isLoading(); });
    EXPECT_EQ(again.candidateCount(), 2);
    EXPECT_EQ(asked.count(), 1);
}

// Two ways to end with no candidates. The refused case has a usable card with a number in the
// folder, so its empty list can come only from the refusal, and accessDenied tells the two cases
// apart.
TEST_F(AddressBookImport, RefusedOrEmpty) {
    struct Case {
        bool allow;
        QByteArray cards;
        bool denied;
    } cases[] = {
        {false, card("Budi", "0812 1111 2222", "b"), true},
        {true, card("No Phone", "", "n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allow);
        // The answer to the access question is remembered, so each case needs a store that has not
        // been asked yet.
        StoreFixture fresh;
        const QString dir = fresh.homePath() + "/contacts";
        writeFile(dir + "/people.vcf", c.cards);
        fresh.settings()->setValue("quillet.contactsFolder", dir);
        AppStore& store = fresh.store();
        ContactImportModel model;
        model.setSource(ContactImportModel::AddressBook);
        model.setStore(&store);
        model.loadAddressBook();
        store.answerContactsAccess(c.allow);
        processUntil([&] { return !model.isLoading(); });
        EXPECT_EQ(model.accessDenied(), c.denied);
        EXPECT_EQ(model.candidateCount(), 0);
        EXPECT_EQ(model.emptyText(), "No contacts with phone numbers found.");
    }
}

// ---- The sheets offscreen ----

namespace {

// The candidates and the preselect flag are required properties, so they must be supplied when the
// window is created. The object name "sheet" is what show() looks for.
const QByteArray fileSheetWindow = R"(
import QtQuick
import QtQuick.Controls
import Quillet

ApplicationWindow {
    id: win
    required property var candidates
    required property bool preselectSingle
    width: 430
    height: 700
    visible: true
    color: Theme.qlBgCanvas
    ContactsFileImportSheet {
        objectName: "sheet"
        anchors.fill: parent
        title: "kontak.vcf"
        candidates: win.candidates
        preselectSingle: win.preselectSingle
    }
}
)";

// Takes no properties: the sheet starts loading the address book by itself as soon as it is shown.
const QByteArray addressBookWindow = R"(
import QtQuick
import QtQuick.Controls
import Quillet

ApplicationWindow {
    width: 430
    height: 700
    visible: true
    color: Theme.qlBgCanvas
    AppleContactsImportSheet {
        objectName: "sheet"
        anchors.fill: parent
    }
}
)";

// Each candidate is wrapped with its C++ type intact, so the sheet can pass the list on to its
// model.
QVariantList asList(const QList<AppleContactCandidate>& candidates) {
    QVariantList out;
    for (const auto& c : candidates) out << QVariant::fromValue(c);
    return out;
}

} // namespace

// Loads one sheet in a window and then works on items by object name. The store is created along
// with the harness, before a test body runs, so settings written by a test take effect only if
// they are read after that.
class ContactImportSheetView : public ::testing::Test {
protected:
    // Returns null when the window fails to load, and then sheet and model stay null too. Callers
    // therefore wrap the call in ASSERT_TRUE before they touch either one.
    QQuickWindow* show(const QByteArray& text, const QVariantMap& properties = {}) {
        qml = std::make_unique<TestQmlFile>(QStringLiteral("SheetWindow.qml"), text);
        // Must come before load, or the import of the Quillet module from the resources is not
        // found.
        harness.engine().addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow* window = harness.load(qml->url(), properties);
        if (window) {
            sheet = findQuickItem(window, "sheet");
            model = sheet->property("importModel").value<ContactImportModel*>();
        }
        return window;
    }
    QQuickWindow* showFile(const QList<AppleContactCandidate>& candidates, bool preselectSingle = true) {
        return show(fileSheetWindow, {{"candidates", asList(candidates)}, {"preselectSingle", preselectSingle}});
    }
    // Renders a frame before looking, since list rows are created during layout. Later changes can
    // destroy rows, so ask again after a change instead of keeping the pointer.
    QQuickItem* find(const QString& name) {
        // A frame lays out what the last change brought (list rows among it).
        QCoreApplication::processEvents();
        harness.window()->grabWindow();
        return findQuickItem(harness.window(), name);
    }
    // False both for an item that does not exist and for one that is hidden, itself or through a
    // parent.
    bool shown(const QString& name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QString text(const QString& name) { return find(name)->property("text").toString(); }
    void click(const QString& name) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name.toStdString();
        clickQuickItem(item);
    }
    QString screenshot(const QString& name) { return harness.saveScreenshot(name); }
    AppStore& store() { return fixture.store(); }

    // Declared before the harness because the harness is built from its store. Members are
    // destroyed in reverse order, so the QML side is gone before the store it points to.
    StoreFixture fixture;
    QmlHarness harness{&fixture.store()};
    std::unique_ptr<TestQmlFile> qml;
    QQuickItem* sheet = nullptr;
    ContactImportModel* model = nullptr;
};

TEST_F(ContactImportSheetView, OneCandidateSavesInOneClick) {
    // Stored with the same phone but without an organisation, so the candidate carries the saved
    // badge, is still preselected, and its import has something to add.
    store().repo().createPerson("Rina Wijaya", "6281211113333", "", {}, "", "");
    store().reloadAll();
    ASSERT_TRUE(showFile({candidate("c1", "Rina Wijaya", "6281211113333", "0812-1111-3333", "Bank Sejahtera")}));
    // The dismiss signal is declared in QML and has no C++ member to point at, hence the string
    // form of the spy.
    QSignalSpy dismissed(sheet, SIGNAL(dismiss()));
    EXPECT_EQ(model->navigationTitle(), "Save Contact");
    EXPECT_TRUE(shown("readyText"));
    EXPECT_FALSE(shown("searchField"));
    EXPECT_TRUE(find("candidateRow_c1")->property("selected").toBool());
    EXPECT_TRUE(shown("savedBadge"));
    EXPECT_EQ(find("importButton")->property("text").toString(), "Import & Sync (1)");
    EXPECT_FALSE(screenshot("contacts_file_import_single").isEmpty());

    click("importButton");
    deliverPostedEvents();
    EXPECT_EQ(dismissed.count(), 1);
    // Still one person: the import found Rina by her phone and filled in the organisation instead
    // of adding a second Rina.
    ASSERT_EQ(store().people().size(), 1u);
    EXPECT_EQ(store().people().front().org, "Bank Sejahtera");
}

// The import button appears with the first selection. Nothing is preselected here, so it stays
// hidden until the row is tapped.
TEST_F(ContactImportSheetView, SingleWithoutPreselectionShowsNoButtonUntilTapped) {
    ASSERT_TRUE(showFile({candidate("c1", "Rina")}, false));
    EXPECT_FALSE(shown("importButton"));
    EXPECT_FALSE(find("candidateRow_c1")->property("selected").toBool());
    click("candidateRow_c1");
    EXPECT_TRUE(shown("importButton"));
    EXPECT_TRUE(find("candidateRow_c1")->property("selected").toBool());
}

TEST_F(ContactImportSheetView, ManyCandidatesSearchAndSelectAll) {
    QList<AppleContactCandidate> list;
    const char* names[] = {"Ana Putri", "Andi Wijaya", "Budi Santoso", "Cici Lestari", "Dewi Anggraini"};
    for (int i = 0; i < 5; ++i)
        list << candidate(QString::number(i), names[i], QStringLiteral("62812000000%1").arg(i), {},
                          i % 2 ? QStringLiteral("PT Maju Jaya") : QString());
    ASSERT_TRUE(showFile(list));
    EXPECT_EQ(model->navigationTitle(), "Import Contacts");
    EXPECT_EQ(find("searchField")->property("placeholderText").toString(), "Search 5 contacts...");
    EXPECT_EQ(text("countText"), "5 contacts · 0 selected");
    EXPECT_EQ(text("selectAllButton"), "Select All");
    EXPECT_FALSE(shown("importButton"));
    EXPECT_FALSE(screenshot("contacts_file_import_many").isEmpty());

    // Cici is chosen before the search hides her. Typing "an" leaves Ana, Andi, Budi Santoso and
    // Dewi Anggraini, so Select All brings the selection to five with four rows shown.
    click("candidateRow_3");
    clickQuickItem(find("searchField"));
    typeText(harness.window(), "an");
    EXPECT_TRUE(shown("searchClear"));
    click("selectAllButton");
    EXPECT_EQ(text("selectAllButton"), "Clear All");
    EXPECT_EQ(text("countText"), "4 contacts · 5 selected");
    EXPECT_EQ(find("importButton")->property("text").toString(), "Import & Sync (5)");
    EXPECT_FALSE(screenshot("contacts_file_import_search_selected").isEmpty());

    click("selectAllButton");
    EXPECT_EQ(text("countText"), "4 contacts · 1 selected");

    // The field may still hold "an" at this point; whether the new letters replace it or follow
    // it, no candidate matches.
    clickQuickItem(find("searchField"));
    typeText(harness.window(), "zzz");
    EXPECT_TRUE(shown("emptyText"));
    EXPECT_EQ(text("emptyText"), "No contacts found.");
    EXPECT_EQ(text("countText"), "0 contacts · 1 selected");
    EXPECT_FALSE(screenshot("contacts_file_import_no_match").isEmpty());
    click("searchClear");
    EXPECT_EQ(model->searchText(), "");
    EXPECT_EQ(model->filteredCount(), 5);
}

TEST_F(ContactImportSheetView, AddressBookStates) {
    const QString folder = fixture.homePath() + "/contacts";
    fixture.settings()->setValue("quillet.contactsFolder", folder);
    writeFile(folder + "/people.vcf", card("Budi Santoso", "0812 1111 2222", "b") + card("Ana", "0813 3333 4444", "a"));
    // The same number as Ana's card in digit form: the leading 0 of 0813 3333 4444 becomes 62.
    store().repo().createPerson("Ana", "6281333334444", "", {}, "", "");
    store().reloadAll();
    QSignalSpy asked(&store(), &AppStore::contactsAccessRequested);
    ASSERT_TRUE(show(addressBookWindow));
    // Showing the sheet is enough to raise the question; until it is answered, the loading state
    // remains.
    ASSERT_EQ(asked.count(), 1);
    EXPECT_TRUE(shown("loadingState"));
    EXPECT_FALSE(screenshot("address_book_loading").isEmpty());

    store().answerContactsAccess(true);
    processUntil([&] { return !model->isLoading(); });
    EXPECT_TRUE(shown("candidateList"));
    EXPECT_FALSE(shown("importButton"));
    // The row is named after the candidate's id, which is read from the model instead of being
    // assumed from the card's UID.
    click(QStringLiteral("candidateRow_") + model->candidateAt(1).id);
    EXPECT_EQ(find("importButton")->property("text").toString(), "Import & Sync (1)");
    EXPECT_FALSE(screenshot("address_book_list").isEmpty());

    clickQuickItem(find("searchField"));
    typeText(harness.window(), "xyz");
    // The address book sheet shows this text even when contacts are listed and the search alone
    // hides them, unlike the file sheet with its "No contacts found."
    EXPECT_EQ(text("emptyText"), "No contacts with phone numbers found.");
}

TEST_F(ContactImportSheetView, AddressBookDenied) {
    // A refusal already in the settings. The test gives no answer, so loading has to end on the
    // stored value alone.
    fixture.settings()->setValue("quillet.contactsAccess", "denied");
    ASSERT_TRUE(show(addressBookWindow));
    processUntil([&] { return !model->isLoading(); });
    EXPECT_TRUE(shown("deniedState"));
    EXPECT_EQ(text("deniedTitle"), "Contacts Access Denied");
    EXPECT_EQ(text("deniedHint"), "Allow the contacts folder in Settings → Address Book.");
    EXPECT_TRUE(shown("searchField"));
    EXPECT_FALSE(screenshot("address_book_denied").isEmpty());
}
