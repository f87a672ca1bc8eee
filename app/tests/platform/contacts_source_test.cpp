/*
 * Checks how vCard files in a folder become contact candidates, and how reading them waits for the
 * user's consent. The card tests parse one card from memory and look at the name, phone and id
 * chosen for it; the folder test writes real files and reads them back as one sorted list. The
 * access tests go through the store: a request without a remembered answer raises a question and
 * stays unfinished until the store or the dialog model answers it. The answer is then kept in the
 * settings. The folder setting is written before the store is first used.
 */
#include "people/contacts_access_dialog_model.h"
#include "platform/vcard_folder_contacts_source.h"
#include "platform/vcard_folder_reader.h"
#include "store/store_settings.h"
#include "support/store_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <quillet/vcard_reader.h>

using namespace quillet;
using namespace quillet::app;
using quillet::app::testing::StoreFixture;

namespace {

// Wraps bare properties in a minimal card. Each property must end with its own newline, since the
// END line follows directly. The path with "#0" stands for the first card of a file and becomes
// the id when the card has no UID.
std::optional<AppleContactCandidate> fromCard(const std::string& properties, bool onlyWithPhone = false) {
    const auto cards =
        QuilletVCardReader::readCards("BEGIN:VCARD\nVERSION:3.0\n" + properties + "END:VCARD\n");
    return VCardFolderReader::candidate(cards.at(0), "people/a.vcf#0", onlyWithPhone);
}

// Creates the parent folders first, so nested paths can be passed directly. The file is closed on
// return, so its bytes are on disk for the reader. A failed open ends only this helper, though the
// test is still marked as failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray card(const QByteArray& fn, const QByteArray& tel = "0812 3456 7890", const QByteArray& uid = {}) {
    QByteArray out = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + fn + "\r\nTEL;TYPE=CELL:" + tel + "\r\n";
    if (!uid.isEmpty()) out += "UID:" + uid + "\r\n";
    return out + "END:VCARD\r\n";
}

// Runs the event loop while waiting, because blocking in result() on this thread would hold back
// events the work may need to finish. It waits without a time limit, so a pending access question
// has to be answered before the call.
template <typename T> T await(QFuture<T> future) {
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.result();
}

QStringList names(const QList<AppleContactCandidate>& list) {
    QStringList out;
    for (const auto& c : list)
        out << c.name;
    return out;
}

} // namespace

TEST(AddressBookCards, NameAndPhoneRules) {
    struct Case {
        const char* name;
        std::string properties;
        QString expectName, expectPhone, expectRaw, expectOrg, expectNickname;
    };
    // The name comes from N as given, middle and family, so "Putri;Ana;Maria;Dr.;" gives "Ana
    // Maria Putri" without the title. When N is missing or blank, FN, the nickname and the
    // organisation step in, and only the first part of ORG counts.
    const std::vector<Case> cases{
        {"given with a trailing blank and family", "N:Putri;Ana ;;;\nFN:Someone Else\n", "Ana Putri", "", "",
         "", ""},
        {"given, middle and family in that order", "N:Putri;Ana;Maria;Dr.;\n", "Ana Maria Putri", "", "", "",
         ""},
        {"no N: the formatted name", "FN: Budi Santoso \n", "Budi Santoso", "", "", "", ""},
        {"nickname and organisation", "NICKNAME:Nana\nORG:Toko Maju;Gudang\n", "Nana", "", "", "Toko Maju",
         "Nana"},
        {"organisation only", "N:;;;;\nORG:Toko Maju\n", "Toko Maju", "", "", "Toko Maju", ""},
        {"home, cell, cell: the first cell",
         "FN:A\nTEL;TYPE=HOME:021 555 0100\nTEL;TYPE=cell:0812-1111-2222\nTEL;TYPE=CELL:0813-3333-4444\n",
         "A", "6281211112222", "0812-1111-2222", "", ""},
        {"iPhone counts as mobile",
         "FN:A\nTEL;TYPE=WORK:0215550100\nTEL;type=iPhone:0812 1111 2222\nTEL:0813 3333 4444\n", "A",
         "6281211112222", "0812 1111 2222", "", ""},
        {"home then work: the last valid", "FN:A\nTEL;TYPE=HOME:0215550100\nTEL;TYPE=WORK:0215550199\n", "A",
         "62215550199", "0215550199", "", ""},
        {"unusable text then a valid home", "FN:A\nTEL;TYPE=CELL:kantor\nTEL;TYPE=HOME:0215550100\n", "A",
         "62215550100", "0215550100", "", ""},
        {"only unusable numbers", "FN:A\nTEL:kantor\nTEL:rumah\n", "A", "", "kantor", "", ""},
    };
    for (const Case& c : cases) {
        const auto candidate = fromCard(c.properties);
        ASSERT_TRUE(candidate) << c.name;
        EXPECT_EQ(candidate->name, c.expectName) << c.name;
        // The first usable mobile number wins, and an iPhone label counts as mobile. Without one,
        // the last usable number is taken: of 0215550100 and 0215550199 the second, as
        // 62215550199.
        EXPECT_EQ(candidate->phone, c.expectPhone) << c.name;
        // The raw text belongs to the chosen number. When none is usable the phone is empty and
        // the first text, "kantor", is kept here.
        EXPECT_EQ(candidate->rawPhone, c.expectRaw) << c.name;
        EXPECT_EQ(candidate->org, c.expectOrg) << c.name;
        EXPECT_EQ(candidate->nickname, c.expectNickname) << c.name;
    }
    // A phone is required in usable form; the raw text "kantor" does not count as one.
    EXPECT_FALSE(fromCard("FN:A\nTEL:kantor\n", true)) << "left out when a phone is required";
    EXPECT_FALSE(fromCard("TEL:08123456789\n")) << "no name at all";
}

// The UID is trimmed and fills both id fields. Without one, both take the file path and card
// index, so such an id depends on where the card stands in its file.
TEST(AddressBookCards, IdentifierIsTheUidElseFileAndIndex) {
    const auto withUid = fromCard("UID: urn:uuid:1234 \nFN:A\n");
    EXPECT_EQ(withUid->id, "urn:uuid:1234");
    EXPECT_EQ(withUid->appleContactId, "urn:uuid:1234");
    const auto withoutUid = fromCard("FN:A\n");
    EXPECT_EQ(withoutUid->id, "people/a.vcf#0");
    EXPECT_EQ(withoutUid->appleContactId, "people/a.vcf#0");
}

TEST(AddressBookFolder, ReadsTheFolderAndOneLevelBelow) {
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + "/a.vcf", card("ana", "0812 0000 0001") + card("Zed"));
    writeFile(root + "/b.VCARD", card("Ana", "0812 0000 0002", "uid-ana"));
    // The second card's phone has no digits, so it is listed in the full read and left out when a
    // phone is required.
    writeFile(root + "/work/c.vcf", card("bayu") + card("No Phone", "-"));
    writeFile(root + "/work/deeper/d.vcf", card("Too Deep"));
    writeFile(root + "/notes.txt", card("Not A Card File"));
    // Over 16 MiB: skipped without being read.
    QByteArray big = card("Huge");
    // One byte over the limit. The blanks follow a complete card, so only the size rule can keep
    // "Huge" out of the list.
    big.resize(VCardFolderReader::maxFileBytes + 1, ' ');
    writeFile(root + "/big.vcf", big);

    const QList<AppleContactCandidate> all = VCardFolderReader::read(root, false);
    // Equal names in any case keep the order of files and cards.
    EXPECT_EQ(names(all), (QStringList{"ana", "Ana", "bayu", "No Phone", "Zed"}));
    // Ids are relative to the folder that was read, and the index counts cards within a file from
    // zero. Zed sorts last but is the second card of its file, hence "a.vcf#1" below.
    EXPECT_EQ(all[0].id, "a.vcf#0");
    EXPECT_EQ(all[0].phone, "6281200000001");
    EXPECT_EQ(all[1].id, "uid-ana");
    EXPECT_EQ(all[2].id, "work/c.vcf#0");
    EXPECT_EQ(all[4].id, "a.vcf#1");

    EXPECT_EQ(names(VCardFolderReader::read(root, true)), (QStringList{"ana", "Ana", "bayu", "Zed"}));
    // A missing folder counts as an empty address book, not as a failure.
    EXPECT_TRUE(VCardFolderReader::read(root + "/missing", false).isEmpty());
}

// Starts with a contacts folder in the settings and no answer yet. The setting is written before a
// test first opens the store, and a test that needs a remembered answer adds it before that point
// too.
class AddressBookAccess : public ::testing::Test {
protected:
    void SetUp() override {
        folder = f.homePath() + "/contacts";
        writeFile(folder + "/people.vcf", card("Budi") + card("Ana"));
        f.settings()->setValue("quillet.contactsFolder", folder);
    }

    // The store's own address book over the folder of the settings.
    AppStore& store() { return f.store(); }

    StoreFixture f;
    QString folder;
};

TEST_F(AddressBookAccess, AskedOnceWhileNotDeterminedAndRemembered) {
    for (const bool allow : {true, false}) {
        // Each answer is remembered, so the second round needs a store of its own to start
        // undecided again.
        StoreFixture fresh;
        const QString dir = fresh.homePath() + "/contacts";
        writeFile(dir + "/people.vcf", card("Budi") + card("Ana"));
        fresh.settings()->setValue("quillet.contactsFolder", dir);
        AppStore& s = fresh.store();
        QSignalSpy asked(&s, &AppStore::contactsAccessRequested);
        EXPECT_EQ(s.contactsSource().authorizationStatus(), ContactsAuthorization::notDetermined);

        QFuture<QList<AppleContactCandidate>> first = s.contactsSource().fetchAllContacts(true);
        // Sent while the first is still waiting. It must join the open question instead of raising
        // another, and the one answer below has to finish both.
        QFuture<QList<AppleContactCandidate>> second = s.contactsSource().fetchAllContacts(true);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0][0].toString(), dir);
        EXPECT_FALSE(first.isFinished());

        s.answerContactsAccess(allow);
        // Budi stands first in the file, so the expected order also shows the sorting. A refusal
        // ends the request with an empty list instead of leaving it waiting.
        const QStringList expected = allow ? QStringList{"Ana", "Budi"} : QStringList{};
        EXPECT_EQ(names(await(first)), expected);
        EXPECT_EQ(names(await(second)), expected);
        EXPECT_EQ(fresh.settings()->value("quillet.contactsAccess").toString(), allow ? "granted" : "denied");
        EXPECT_EQ(s.contactsSource().authorizationStatus(),
                  allow ? ContactsAuthorization::authorized : ContactsAuthorization::denied);

        // Decided: no second prompt.
        EXPECT_EQ(names(await(s.contactsSource().fetchAllContacts(true))), expected);
        EXPECT_EQ(asked.size(), 1);
    }
}

TEST_F(AddressBookAccess, DeniedGivesNothingWithoutAsking) {
    f.settings()->setValue("quillet.contactsAccess", "denied");
    QSignalSpy asked(&store(), &AppStore::contactsAccessRequested);
    EXPECT_FALSE(await(store().contactsSource().requestAccessIfNeeded()));
    EXPECT_TRUE(await(store().contactsSource().fetchAllContacts(true)).isEmpty());
    EXPECT_EQ(asked.size(), 0);
}

// An answer counts only while a request is waiting. If it were stored regardless, the status would
// read authorized here without anyone having been asked.
TEST_F(AddressBookAccess, AnAnswerWithNoQuestionChangesNothing) {
    store().answerContactsAccess(true);
    EXPECT_EQ(store().contactsSource().authorizationStatus(), ContactsAuthorization::notDetermined);
}

// The window's dialog answers the question a request is waiting on, either way, and the answer is
// kept.
TEST(AddressBookDialog, AnswersAWaitingRequestBothWays) {
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        StoreFixture fresh;
        const QString dir = fresh.homePath() + "/kontak";
        fresh.settings()->setValue("quillet.contactsFolder", dir);
        AppStore& s = fresh.store();
        ContactsAccessDialogModel dialog;
        dialog.setStore(&s);
        EXPECT_FALSE(dialog.pending());

        // The folder need not exist, as only consent is requested. The dialog has to become
        // pending within this call, since no events are processed before the next check.
        QFuture<bool> request = s.contactsSource().requestAccessIfNeeded();
        ASSERT_TRUE(dialog.pending());
        EXPECT_EQ(dialog.question(), "Allow Quillet to read the contacts in " + dir + "?");
        EXPECT_FALSE(request.isFinished());

        if (allow)
            dialog.allow();
        else
            dialog.deny();
        // The question closes as soon as it is answered, before the waiting request is seen to
        // finish.
        EXPECT_FALSE(dialog.pending());
        EXPECT_EQ(await(request), allow);
        EXPECT_EQ(fresh.settings()->value("quillet.contactsAccess").toString(), allow ? "granted" : "denied");
        // In the allow round this would turn "granted" into "denied" if it were acted on.
        dialog.deny(); // no question open: nothing changes
        EXPECT_EQ(fresh.settings()->value("quillet.contactsAccess").toString(), allow ? "granted" : "denied");
    }
}

// A blank folder setting means the default folder, not the folder the app was started in.
TEST(AddressBookDialog, BlankFolderReadsTheDefaultFolder) {
    for (const char* blank : {"", "   "}) {
        SCOPED_TRACE(blank);
        StoreFixture fresh;
        writeFile(StoreSettings::defaultContactsFolder() + "/people.vcf", card("Budi"));
        fresh.settings()->setValue("quillet.contactsFolder", QString::fromLatin1(blank));
        AppStore& s = fresh.store();
        ContactsAccessDialogModel dialog;
        dialog.setStore(&s);
        QFuture<QList<AppleContactCandidate>> fetch = s.contactsSource().fetchAllContacts(true);
        ASSERT_TRUE(dialog.pending());
        // The dialog has to name the folder that will really be read. Consent given for a blank or
        // different path would not match the contacts fetched below.
        EXPECT_EQ(dialog.folder(), StoreSettings::defaultContactsFolder());
        dialog.allow();
        EXPECT_EQ(names(await(fetch)), QStringList{"Budi"});
    }
}
