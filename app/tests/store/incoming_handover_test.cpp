#include "platform/file_handover_reader.h"
#include "support/contact_fixtures.h"
#include "support/fifo_unblocker.h"
#include "support/share_handover_file.h"
#include "support/store_fixture.h"
#include "support/toast_text.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>
#include <quillet/ids.h>
#include <sys/stat.h>

namespace quillet::app::testing {
namespace {

// Makes missing parent folders first and replaces earlier content. A failed assertion in here ends
// only this helper; the calling test is marked failed but runs on.
void writeAll(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

QStringList candidateNames(const QList<AppleContactCandidate>& candidates) {
    QStringList names;
    for (const auto& c : candidates) names << c.name;
    return names;
}

QString importTitle(const AppStore& store) {
    return store.incomingContactsImport() ? store.incomingContactsImport()->sourceTitle : QString("<none>");
}

// The store with the real hand-over file reader on the fixture's runtime folder and clock.
class IncomingHandoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader goes into the fixture before makeStore(), so the store under test is built
        // with the real reader instead of the fixture's fake one.
        reader = std::make_shared<FileHandoverReader>(FileHandoverReader::defaultPath(), fixture.clock);
        fixture.handoverReader = reader;
        store = fixture.makeStore();
    }

    // What the share helper writes: the same bytes under each type, `ageSeconds` ago.
    void writeHandover(const QStringList& types, const QByteArray& data, double ageSeconds = 5) {
        // The age counts back from the fixture's default time, not from a time set later with
        // setNow(). A test that moves the clock must keep that in mind when it writes another
        // share.
        writeShareHandover(reader->filePath(), types, data, StoreFixture::defaultNow - ageSeconds);
    }
    // A share not taken yet. Once the reader takes it, it is no longer at this path; one with
    // contacts is then found at the kept path.
    bool handoverWaiting() const { return QFile::exists(reader->filePath()); }
    // Taken and kept until its import is closed.
    bool handoverKept() const { return QFile::exists(keptShareHandoverPath(reader->filePath())); }
    // The app started afresh after its process ended without a word (nothing closed or settled).
    void restart() {
        // The old store goes before the new one is built over the same data. The reader is new
        // too, so anything the old one held in memory is lost and only the files on disk can bring
        // a share back.
        store.reset();
        reader = std::make_shared<FileHandoverReader>(reader->filePath(), fixture.clock);
        fixture.handoverReader = reader;
        store = fixture.makeStore();
    }
    // Contact files opened with the app come back from their parse through the event loop.
    void waitForParses() {
        // Runs the event loop until no parse is pending, and fails if that takes longer than the
        // wait's time limit. Without it a test would look before the result could be delivered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->contactsParseQueue().pending() == 0; }));
    }

    // Puts a file below the fixture's home folder and returns its full path. The relative path may
    // name folders that do not exist yet.
    QString file(const QString& relative, const QByteArray& data) {
        const QString path = fixture.homePath() + "/" + relative;
        writeAll(path, data);
        return path;
    }

    // Declared first and so destroyed last: the store goes while the fixture's services still
    // exist.
    StoreFixture fixture;
    std::shared_ptr<FileHandoverReader> reader;
    std::unique_ptr<AppStore> store;
};

TEST_F(IncomingHandoverTest, ShareHelperHandover) {
    // The rows run on one store, so each must end with no import open and no file left. The limit
    // of 300 s is inclusive: a share exactly 300 s old opens, one of 301 s is dropped.
    const struct {
        const char* name;
        QStringList types;
        QByteArray data;
        double age;
        QString title; // of the import that opens, "<none>" for none
    } cases[] = {
        {"csv list", {"text/csv", "text/vcard"}, oneContactCSV, 5, "WhatsApp Contact.csv"},
        {"vcard", {"application/x-quillet-vcard", "text/vcard"}, twoContactsVCard, 5, "WhatsApp Contact.vcf"},
        {"public vcard alone", {"text/vcard"}, twoContactsVCard, 5, "WhatsApp Contact.vcf"},
        {"public vcard without contacts", {"text/vcard"}, noContactVCard, 5, "<none>"},
        {"300 s old", {"text/vcard"}, twoContactsVCard, 300, "WhatsApp Contact.vcf"},
        {"301 s old", {"text/vcard"}, twoContactsVCard, 301, "<none>"},
        // Nothing usable: removed at once, not read again at every activation.
        {"empty data", {"text/vcard"}, "", 5, "<none>"},
        {"unknown type only", {"text/plain"}, twoContactsVCard, 5, "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeHandover(c.types, c.data, c.age);
        store->checkSharedContactsFromExtension();
        EXPECT_EQ(importTitle(*store), c.title);
        // The waiting file is gone in every row, whether it was imported, too old or unusable.
        EXPECT_FALSE(handoverWaiting());
        // One with contacts stays on disk until its sheet is closed.
        EXPECT_EQ(handoverKept(), c.title != "<none>");
        // Also called when no import opened, where it changes nothing.
        store->clearIncomingContactsImport();
        EXPECT_FALSE(handoverKept());
    }
    // A share that is dropped is dropped silently: no row leaves a toast.
    EXPECT_FALSE(store->toast());
}

// The app ends (quit, crash, kill) while the sheet of a shared contact is up, or after its import
// was stored but before the sheet closed: the next start offers the contact again, also long past
// the 300 s a new share has, and importing it again updates the person stored before.
TEST_F(IncomingHandoverTest, ATakenHandoverComesBackAfterTheAppEndedEvenPastItsAge) {
    writeHandover({"text/csv", "text/vcard"}, oneContactCSV);
    store->checkSharedContactsFromExtension();
    ASSERT_EQ(importTitle(*store), "WhatsApp Contact.csv");

    // One hour on, well past the limit for a new share. The share was taken while still new, so
    // its age no longer counts.
    fixture.setNow(StoreFixture::defaultNow + 3600);
    restart();
    store->checkSharedContactsFromExtension();
    ASSERT_EQ(importTitle(*store), "WhatsApp Contact.csv");
    const QList<AppleContactCandidate> candidates = store->incomingContactsImport()->candidates;
    EXPECT_EQ(candidateNames(candidates), QStringList{"Rina Wijaya"});
    // Importing does not close the sheet. The restart that follows therefore finds the kept file
    // again, although the person is already stored.
    ASSERT_EQ(store->importAppleContacts(candidates).result(), 1);

    restart();
    store->checkSharedContactsFromExtension();
    ASSERT_TRUE(store->incomingContactsImport());
    // The second import also reports 1 saved, as an update counts. The single person in the list
    // shows that no duplicate was made.
    ASSERT_EQ(store->importAppleContacts(store->incomingContactsImport()->candidates).result(), 1);
    EXPECT_EQ(store->people().size(), 1u);
    // Storing the contacts does not release the share; closing the import does.
    EXPECT_TRUE(handoverKept());

    // The sheet closes after its import: the hand-over is done with.
    store->clearIncomingContactsImport();
    EXPECT_FALSE(handoverKept());
    store->checkSharedContactsFromExtension();
    EXPECT_FALSE(store->incomingContactsImport());
}

// Another import takes the place of the shared one on screen: the shared one is not done with,
// and comes again at the first check after the other closed.
TEST_F(IncomingHandoverTest, AHandoverPushedAsideByAContactURLComesBack) {
    writeHandover({"text/csv", "text/vcard"}, oneContactCSV);
    store->checkSharedContactsFromExtension();
    // The URL's import takes the screen at once, unlike a second share, which waits for the first
    // to close.
    store->handleIncomingURL(
        QUrl("quillet://import-contacts?d=" +
             QString::fromLatin1(twoContactsVCard.toBase64(QByteArray::Base64UrlEncoding))));
    ASSERT_EQ(importTitle(*store), "WhatsApp Contact.vcf");
    EXPECT_TRUE(handoverKept());

    store->clearIncomingContactsImport();
    // Closing the URL's import must not release the share, which the user has not dealt with. If
    // it did, the shared contact would be lost here.
    EXPECT_TRUE(handoverKept());
    store->checkSharedContactsFromExtension();
    EXPECT_EQ(importTitle(*store), "WhatsApp Contact.csv");
}

TEST_F(IncomingHandoverTest, HandoverReadsTheCustomTypeFirstAndTheContacts) {
    // Each type carries different contacts, so the title and the names below tell which one was
    // read. The CSV would have given Rina Wijaya.
    QJsonObject items{{"text/csv", QString::fromLatin1(oneContactCSV.toBase64())},
                      {"application/x-quillet-vcard", QString::fromLatin1(twoContactsVCard.toBase64())}};
    // Written by hand because writeHandover() puts the same bytes under each type, which could not
    // show the preference.
    writeAll(reader->filePath(),
             QJsonDocument(QJsonObject{{"writtenAt", QString::fromStdString(
                                                         QuilletIDs::utcNowISO(StoreFixture::defaultNow))},
                                       {"items", items}})
                 .toJson());
    store->checkSharedContactsFromExtension();
    ASSERT_TRUE(store->incomingContactsImport());
    const auto& contacts = *store->incomingContactsImport();
    EXPECT_EQ(contacts.sourceTitle, "WhatsApp Contact.vcf");
    EXPECT_EQ(candidateNames(contacts.candidates), (QStringList{"Budi Santoso", "Sari Dewi"}));
    EXPECT_EQ(contacts.candidates[0].phone, "6281234567890");
    EXPECT_EQ(contacts.candidates[0].org, "PT Maju Jaya · Pemasaran");
    EXPECT_EQ(contacts.candidates[0].appleContactId, "");
}

// Contact data over 64 MiB counts as unreadable: the next type is tried.
TEST(IncomingHandoverLimitsTest, AnOversizedPayloadIsPassedOver) {
    StoreFixture fixture;
    // This test uses the fixture's fake reader, so the big payload needs no file. Its size is 64 ×
    // 1024 × 1024 + 1 = 67108865 bytes, one over the limit.
    fixture.handover->handover = Handover{{
        {"application/x-quillet-vcard", QByteArray(64 * 1024 * 1024 + 1, 'x')},
        {"text/csv", oneContactCSV},
    }};
    fixture.store().checkSharedContactsFromExtension();
    EXPECT_EQ(importTitle(fixture.store()), "WhatsApp Contact.csv");
    // One take delivers all types together; falling back to the CSV must not ask the reader again.
    EXPECT_EQ(fixture.handover->takeCount, 1);
}

TEST_F(IncomingHandoverTest, AWaitingImportLeavesTheNextHandoverForLater) {
    writeHandover({"text/vcard"}, twoContactsVCard);
    store->checkSharedContactsFromExtension();
    // A copy of the whole import. Comparing it later shows that the same import is still open, not
    // a new one with equal contacts, since each import has its own id.
    const auto first = store->incomingContactsImport();
    ASSERT_TRUE(first);

    writeHandover({"text/csv", "text/vcard"}, oneContactCSV);
    store->checkSharedContactsFromExtension();
    EXPECT_EQ(store->incomingContactsImport(), first);
    // The second share has not been touched: it stays at the waiting path until the first import
    // is closed.
    EXPECT_TRUE(handoverWaiting());

    // The sheet closed; the next activation picks it up.
    store->clearIncomingContactsImport();
    store->checkSharedContactsFromExtension();
    EXPECT_EQ(importTitle(*store), "WhatsApp Contact.csv");
    EXPECT_FALSE(handoverWaiting());
}

// The helper leaves a second share while the app is still reading the first (the reader asks its
// clock once it has the bytes): the first is imported, and the second waits for the next check.
TEST_F(IncomingHandoverTest, AShareWrittenWhileOneIsReadIsImportedNext) {
    bool written = false;
    quillet::Clock clock = fixture.clock;
    // The original clock function is captured under its own name, as calling clock.now in here
    // would call this function again without end.
    clock.now = [&, now = fixture.clock.now] {
        // Writes on the first call only. The flag is set before the write, so later clock readings
        // just return the time.
        if (!std::exchange(written, true)) writeHandover({"text/csv", "text/vcard"}, oneContactCSV);
        return now();
    };
    // Reads the same path as the reader made in SetUp, which stays in use for the path helpers and
    // the waiting check.
    fixture.handoverReader = std::make_shared<FileHandoverReader>(reader->filePath(), clock);
    store.reset();
    store = fixture.makeStore();
    writeHandover({"application/x-quillet-vcard", "text/vcard"}, twoContactsVCard);
    store->checkSharedContactsFromExtension();
    EXPECT_EQ(importTitle(*store), "WhatsApp Contact.vcf");
    // Confirms that the second share really was written during the read; without this the test
    // could pass without the overlap.
    ASSERT_TRUE(written);
    // Taking the first share must not remove the second, although both were written to the same
    // path.
    EXPECT_TRUE(handoverWaiting());

    store->clearIncomingContactsImport();
    store->checkSharedContactsFromExtension();
    ASSERT_EQ(importTitle(*store), "WhatsApp Contact.csv");
    EXPECT_EQ(candidateNames(store->incomingContactsImport()->candidates), QStringList{"Rina Wijaya"});
    EXPECT_FALSE(handoverWaiting());
}

TEST_F(IncomingHandoverTest, ContactURLs) {
    QString standard = QString::fromLatin1(twoContactsVCard.toBase64());
    // The test data has to contain all three characters that differ between the two Base64
    // alphabets, or the rows below would not tell them apart.
    ASSERT_TRUE(standard.contains('+') && standard.contains('/') && standard.endsWith('='));
    QString urlSafe = standard;
    // The URL-safe form: "-" for "+", "_" for "/", and no padding.
    urlSafe.replace('+', '-').replace('/', '_').remove('=');
    const QString noContacts = QString::fromLatin1(noContactVCard.toBase64(QByteArray::Base64UrlEncoding));
    const QString csv = QString::fromLatin1(oneContactCSV.toBase64(QByteArray::Base64UrlEncoding));

    // The first d decides, even when it is empty and a later one has data. An empty name falls
    // back to the default title, but one of blanks gets a generated name. Characters unfit for a
    // file name become "_": "Tim/A:B.vcf" turns into "Tim_A_B.vcf". With ext=csv the data is
    // parsed as CSV, while the title keeps its default. Scheme and host match in any letter case;
    // other hosts and schemes are ignored without a toast.
    const struct {
        QString url;
        QString toast;  // "" for none
        QString title;  // "<none>" for no import
    } cases[] = {
        {"quillet://import-contacts", "No contact data found", "<none>"},
        {"quillet://import-contacts?name=a.vcf", "No contact data found", "<none>"},
        {"quillet://import-contacts?d", "No contact data found", "<none>"},
        {"quillet://import-contacts?d=&d=" + urlSafe, "No contact data found", "<none>"},
        {"quillet://import-contacts?d=!!!!", "Failed to read contact", "<none>"},
        {"quillet://import-contacts?d=" + noContacts, "No valid contacts found", "<none>"},
        {"quillet://import-contacts?d=" + urlSafe, "", "WhatsApp Contact.vcf"},
        {"quillet://import-contacts?d=" + QString::fromLatin1(QUrl::toPercentEncoding(standard)), "", "WhatsApp Contact.vcf"},
        // "+" in a query stays "+".
        {"quillet://import-contacts?d=" + QString(standard).remove('='), "", "WhatsApp Contact.vcf"},
        {"QUILLET://Import-Contacts?d=" + urlSafe + "&name=Budi%20%2B%20Sari.vcf", "", "Budi + Sari.vcf"},
        {"quillet://import-contacts?d=" + urlSafe + "&name=%20%20", "", "berkas_1735752600"},
        {"quillet://import-contacts?d=" + urlSafe + "&name=", "", "WhatsApp Contact.vcf"},
        {"quillet://import-contacts?d=" + urlSafe + "&name=Tim%2FA%3AB.vcf", "", "Tim_A_B.vcf"},
        {"quillet://import-contacts?ext=csv&d=" + csv, "", "WhatsApp Contact.vcf"},
        {"quillet://other?d=" + urlSafe, "", "<none>"},
        {"https://example.com/import-contacts?d=" + urlSafe, "", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        store->setToast(std::nullopt);
        // Without this an import from the row before would still be there and hide a URL that
        // opened nothing.
        store->clearIncomingContactsImport();
        store->handleIncomingURL(QUrl(c.url));
        EXPECT_EQ(toastText(*store), c.toast);
        EXPECT_EQ(importTitle(*store), c.title);
        // Rows without an import stop here, as the names below are read through the import.
        if (c.title == "<none>") continue;
        const QStringList expected = c.url.contains("ext=csv") ? QStringList{"Rina Wijaya"}
                                                               : QStringList{"Budi Santoso", "Sari Dewi"};
        EXPECT_EQ(candidateNames(store->incomingContactsImport()->candidates), expected);
    }
    // Contact data in a URL is an import or nothing; it is not offered as a file, unlike an opened
    // contact file without contacts.
    EXPECT_FALSE(store->incomingSharedFile());
    // Bad URLs are told by toast only and leave no console line.
    EXPECT_TRUE(fixture.console->lines.isEmpty());
}

TEST_F(IncomingHandoverTest, ANewContactURLReplacesAWaitingImport) {
    const QString d = QString::fromLatin1(twoContactsVCard.toBase64(QByteArray::Base64UrlEncoding));
    store->handleIncomingURL(QUrl("quillet://import-contacts?d=" + d));
    const auto first = store->incomingContactsImport();
    store->handleIncomingURL(QUrl("quillet://import-contacts?d=" + d));
    ASSERT_TRUE(first && store->incomingContactsImport());
    // The data is the same in both URLs, so the id is what shows that a new import took the place
    // of the first.
    EXPECT_NE(store->incomingContactsImport()->id, first->id);
}

TEST_F(IncomingHandoverTest, OpenedFiles) {
    // A contact file is known by its ending in any letter case. One without contacts, like other
    // files, becomes a shared file with its bytes unchanged. A ":" in the name becomes "_", and a
    // name without an ending gets the general binary type.
    const struct {
        QString relative;
        QByteArray data;
        QString importTitle; // "<none>" when a file hand-over is expected
        QString fileName;
        QString mime;
    } cases[] = {
        {"Documents/Inbox/TWO.VCF", twoContactsVCard, "TWO.VCF", "", ""},
        {"kontak.vcard", twoContactsVCard, "kontak.vcard", "", ""},
        {"report.pdf", "%PDF-1.4 report", "<none>", "report.pdf", "application/pdf"},
        {"empty.vcf", noContactVCard, "<none>", "empty.vcf", "text/vcard"},
        {"Rapat: 1.txt", "agenda", "<none>", "Rapat_ 1.txt", "text/plain"},
        {"LICENSE", "MIT", "<none>", "LICENSE", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative.toStdString());
        // Both kinds are cleared, since a row may follow one that left the other kind waiting.
        store->clearIncomingContactsImport();
        store->clearIncomingSharedFile();
        const QString path = file(c.relative, c.data);
        store->handleIncomingURL(QUrl::fromLocalFile(path));
        // Also called for files that are not parsed; with nothing pending it returns at once.
        waitForParses();
        EXPECT_EQ(importTitle(*store), c.importTitle);
        if (c.importTitle == "<none>") {
            ASSERT_TRUE(store->incomingSharedFile());
            EXPECT_EQ(store->incomingSharedFile()->fileName, c.fileName);
            EXPECT_EQ(store->incomingSharedFile()->mimeType, c.mime);
            EXPECT_EQ(store->incomingSharedFile()->data, c.data);
        } else {
            EXPECT_EQ(candidateNames(store->incomingContactsImport()->candidates),
                      (QStringList{"Budi Santoso", "Sari Dewi"}));
            EXPECT_FALSE(store->incomingSharedFile());
        }
        // The user's own file is never deleted.
        EXPECT_TRUE(QFile::exists(path));
    }
    EXPECT_FALSE(store->toast());
}

TEST_F(IncomingHandoverTest, AnUnreadableOpenedFileChangesNothing) {
    // "mkfifo x.vcf; quillet x.vcf": nothing ever writes to it.
    const QString fifo = fixture.homePath() + "/x.vcf";
    // Opening a pipe for reading normally blocks until a writer comes, so the store has to refuse
    // it by its kind before trying to read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const FifoUnblocker guard(fifo);
    const QString sparse = fixture.homePath() + "/film.mkv";
    {
        QFile big(sparse);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // 600 × 1024 × 1024 = 629145600, the byte count the console line is expected to name.
        ASSERT_TRUE(big.resize(600LL * 1024 * 1024)); // sparse: nothing is written
    }
    const struct {
        QString path;
        QString consoleHas;
    } cases[] = {
        {sparse, "629145600 bytes"},
        {fixture.homePath() + "/gone.pdf", "gone.pdf"},
        {fixture.homePath(), "is a folder"},
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    // A file is already waiting before the bad ones come, so the test can show that a failed open
    // does not replace or clear it.
    store->handleIncomingURL(QUrl::fromLocalFile(file("waiting.pdf", "%PDF")));
    const auto waiting = store->incomingSharedFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Emptied for each path, so the count below covers this path's line alone.
        fixture.console->lines.clear();
        store->setToast(std::nullopt);
        store->handleIncomingURL(QUrl::fromLocalFile(c.path));
        EXPECT_EQ(toastText(*store), "Failed to open shared file");
        const QStringList lines = fixture.console->linesStartingWith("[Quillet handleIncomingURL error] ");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(c.consoleHas)) << lines[0].toStdString();
        EXPECT_EQ(store->incomingSharedFile(), waiting);
        EXPECT_FALSE(store->incomingContactsImport());
    }
    // The app goes on taking files.
    store->handleIncomingURL(QUrl::fromLocalFile(file("next.vcf", twoContactsVCard)));
    waitForParses();
    EXPECT_EQ(importTitle(*store), "next.vcf");
}

// A contact file is parsed off the main thread: the call returns at once and the import appears
// when the parse is done. Files keep their order, and one without contacts is offered as a file.
TEST_F(IncomingHandoverTest, OpenedContactFilesParseInTheBackground) {
    QByteArray many;
    for (int i = 0; i < 2000; ++i)
        many += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kontak " + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    store->handleIncomingURL(QUrl::fromLocalFile(file("banyak.vcf", many)));
    // Holds even if the parse is quick: its result comes in through the event loop, which has not
    // run since the call.
    EXPECT_FALSE(store->incomingContactsImport());
    EXPECT_EQ(store->contactsParseQueue().pending(), 1);
    waitForParses();
    ASSERT_EQ(importTitle(*store), "banyak.vcf");
    EXPECT_EQ(store->incomingContactsImport()->candidates.size(), 2000);

    store->clearIncomingContactsImport();
    // The long file goes first and a short one second. If results were shown as they became ready,
    // the short one could overtake it.
    store->handleIncomingURL(QUrl::fromLocalFile(file("first.vcf", many)));
    store->handleIncomingURL(QUrl::fromLocalFile(file("second.vcf", twoContactsVCard)));
    store->handleIncomingURL(QUrl::fromLocalFile(file("empty.vcf", noContactVCard)));
    EXPECT_EQ(store->contactsParseQueue().pending(), 3);
    QStringList titles;
    // Connected before the event loop runs, so no change is missed. The second import replaces the
    // first directly, with no empty title between them, and the file without contacts adds no
    // title.
    QObject::connect(store.get(), &AppStore::incomingContactsImportChanged, [&] { titles << importTitle(*store); });
    waitForParses();
    EXPECT_EQ(titles, QStringList({"first.vcf", "second.vcf"}));
    ASSERT_TRUE(store->incomingSharedFile());
    // Its contacts import came to nothing, so the file itself is offered with its original bytes.
    EXPECT_EQ(store->incomingSharedFile()->fileName, "empty.vcf");
    EXPECT_EQ(store->incomingSharedFile()->data, noContactVCard);
}

TEST_F(IncomingHandoverTest, PickedContactFiles) {
    const QString big = fixture.homePath() + "/huge.vcf";
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over 64 MiB, the same limit as for shared contact data. The file is only
        // resized, not filled.
        ASSERT_TRUE(f.resize(64LL * 1024 * 1024 + 1));
    }
    const struct {
        QString path;
        // An empty list is a success: the file was read and has no contacts. No value means it
        // could not be read, and only then do a toast and a console line follow.
        std::optional<QStringList> names; // none: unreadable
    } cases[] = {
        {file("google.csv", oneContactCSV), QStringList{"Rina Wijaya"}},
        {file("Keluarga.VCF", twoContactsVCard), QStringList{"Budi Santoso", "Sari Dewi"}},
        {file("kosong.vcf", noContactVCard), QStringList{}},
        {fixture.homePath() + "/missing.vcf", std::nullopt},
        {big, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        store->setToast(std::nullopt);
        fixture.console->lines.clear();
        // A picked file is parsed within the call and its contacts are returned, without the queue
        // used for opened files.
        const auto candidates = store->parseContactsFile(QUrl::fromLocalFile(c.path));
        ASSERT_EQ(candidates.has_value(), c.names.has_value());
        if (candidates) {
            EXPECT_EQ(candidateNames(*candidates), *c.names);
            EXPECT_FALSE(store->toast());
        } else {
            EXPECT_EQ(toastText(*store), "Failed to read contact file");
            EXPECT_EQ(fixture.console->linesStartingWith("[Quillet parseContactsFile error] ").size(), 1);
        }
    }
    // The contacts go to the caller alone; no incoming import opens beside them.
    EXPECT_FALSE(store->incomingContactsImport());
}

// ---- The incoming-file sheet's actions ----------------------------------------------------------

IncomingSharedFile sharedFile(const QString& name, const QByteArray& data = "%PDF-1.4",
                              const QString& mime = "application/pdf") {
    // The id is the same for each file made here, so tests tell files apart by name and data.
    return IncomingSharedFile{.id = "h1", .fileName = name, .data = data, .mimeType = mime};
}

// The form in which a body refers to an attachment. It holds only while the name has no "]]",
// which would end the token early.
std::string tokenFor(const Attachment& a) { return "[[file:" + a.id + "|" + a.fileName + "]]"; }

TEST_F(IncomingHandoverTest, AttachingAppendsTheTokenToTheBody) {
    // The token starts on its own line. "word" gets a line break first, "baris satu" already ends
    // with one and gets no second, and a body of white space alone is dropped, so the token comes
    // first.
    const struct {
        std::string body;
        std::string before; // what precedes the token
    } cases[] = {
        {"word", "word\n"},
        {"", ""},
        {"  \n\t\n", ""},
        {"baris satu\n", "baris satu\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Item item = store->repo().createItem("Kontrak", "Kontrak", ItemKind::note, ItemStatus::todo,
                                                   ItemPriority::normal, c.body);
        store->setIncomingSharedFile(sharedFile("report.pdf"));
        const auto result = store->attachIncomingFile(*store->incomingSharedFile(), item);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->attachments.size(), 1u);
        const Attachment& attachment = result->attachments[0];
        EXPECT_EQ(attachment.fileName, "report.pdf");
        EXPECT_EQ(attachment.mimeType, "application/pdf");
        EXPECT_EQ(result->bodyMd, c.before + tokenFor(attachment) + "\n");
        // The returned item must match what is stored, so a caller can show it without reading
        // again.
        EXPECT_EQ(store->repo().getItem(item.id)->bodyMd, result->bodyMd);
        // A successful attach uses up the waiting file.
        EXPECT_FALSE(store->incomingSharedFile());
        EXPECT_EQ(toastText(*store), "Attached to Kontrak");
        EXPECT_EQ(fixture.haptics->impacts.back(), HapticStyle::light);
    }
}

TEST_F(IncomingHandoverTest, AttachingUsesTheBodyAsStoredNowAndAReadableToken) {
    const Item item = store->repo().createItem("Kontrak", "Kontrak", ItemKind::note, ItemStatus::todo,
                                               ItemPriority::normal, "old");
    // The item held by the test still says "old". If the attach built on that copy, it would
    // overwrite this edit.
    store->repo().updateItem(item.id, ItemPatch{.bodyMd = "edited meanwhile"});
    const auto result = store->attachIncomingFile(sharedFile("a]]b.pdf"), item);
    ASSERT_TRUE(result);
    // The attachment keeps its name; the token's copy of it cannot close the token early.
    EXPECT_EQ(result->attachments[0].fileName, "a]]b.pdf");
    // In the token "]]" is replaced by one space: "a]]b.pdf" is written as "a b.pdf". The id, not
    // the name, ties the token to its attachment.
    EXPECT_EQ(result->bodyMd, "edited meanwhile\n[[file:" + result->attachments[0].id + "|a b.pdf]]\n");
}

// The file is stored with its token or not at all: a second try would attach it twice.
TEST_F(IncomingHandoverTest, AFailedBodyUpdateIsAFailedAttach) {
    const Item item = store->repo().createItem("Kontrak", "Kontrak", ItemKind::note, ItemStatus::todo,
                                               ItemPriority::normal, "word");
    // Makes the database refuse changes to the body while other writes go through. The failure
    // thus hits the token and not the attachment. The item is created before this, as its insert
    // is no update.
    store->db().execute("CREATE TRIGGER no_body BEFORE UPDATE OF body_md ON items "
                        "BEGIN SELECT RAISE(ABORT, 'body locked'); END");
    store->setIncomingSharedFile(sharedFile("report.pdf"));
    const auto waiting = store->incomingSharedFile();

    EXPECT_FALSE(store->attachIncomingFile(*waiting, item));
    EXPECT_EQ(toastText(*store), "Failed to attach file");
    EXPECT_EQ(fixture.console->linesStartingWith("[Quillet attachIncomingFile error] ").size(), 1);
    EXPECT_EQ(store->repo().getItem(item.id)->bodyMd, "word");
    // The attachment must be undone along with the refused body, both its record and its file in
    // the cache folder.
    EXPECT_TRUE(store->repo().getItem(item.id)->attachments.empty());
    EXPECT_TRUE(QDir(store->attachmentsCacheDir()).isEmpty());
    // The file keeps waiting, so the user can try again.
    EXPECT_EQ(store->incomingSharedFile(), waiting);
}

TEST_F(IncomingHandoverTest, AFailedAttachLeavesTheHandover) {
    const Item item = store->repo().createItem("Kontrak", "Kontrak", ItemKind::note, ItemStatus::todo,
                                               ItemPriority::normal, "word");
    // A plain file at the folder's path makes storing the attachment fail for any user. Folder
    // permissions would not stop root.
    writeAll(store->attachmentsCacheDir(), "a file where the folder belongs");
    store->setIncomingSharedFile(sharedFile("report.pdf"));
    const auto waiting = store->incomingSharedFile();
    EXPECT_FALSE(store->attachIncomingFile(*waiting, item));
    EXPECT_EQ(toastText(*store), "Failed to attach file");
    EXPECT_EQ(store->incomingSharedFile(), waiting);
    // No token may be written for a file that was not stored, as it would refer to nothing.
    EXPECT_EQ(store->repo().getItem(item.id)->bodyMd, "word");
}

TEST_F(IncomingHandoverTest, CreatingAnItemWithTheFile) {
    // A blank title falls back to the file name without its last ending: "arsip.tar.gz" gives
    // "arsip.tar". ".pdf" has nothing before the dot and is used whole. A typed title is trimmed
    // and wins over the file name. Tasks get the date of the current day under the fixture's
    // clock; notes get none.
    const struct {
        ItemKind kind;
        QString title;
        QString fileName;
        std::string expectedTitle;
        std::optional<std::string> date;
        QString toast;
    } cases[] = {
        {ItemKind::note, "  \n", "scan.pdf", "scan", std::nullopt, "Note created"},
        {ItemKind::task, "", "scan.pdf", "scan", "2025-01-02", "Task created"},
        {ItemKind::task, " Baca kontrak ", "scan.pdf", "Baca kontrak", "2025-01-02", "Task created"},
        {ItemKind::note, "", "arsip.tar.gz", "arsip.tar", std::nullopt, "Note created"},
        {ItemKind::note, "", ".pdf", ".pdf", std::nullopt, "Note created"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString() + " / " + c.title.toStdString());
        // Set for each row, because the successful create before it used up the file.
        store->setIncomingSharedFile(sharedFile(c.fileName));
        const auto item = store->createItemWithIncomingFile(*store->incomingSharedFile(), c.title, c.kind);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->title, c.expectedTitle);
        // The raw text gets the final title too, not the blank or untrimmed input.
        EXPECT_EQ(item->rawText, c.expectedTitle);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_EQ(item->status, ItemStatus::todo);
        EXPECT_EQ(item->targetDate, c.date);
        ASSERT_EQ(item->attachments.size(), 1u);
        // The new item's body is the token and a line break, with no blank line before it.
        EXPECT_EQ(item->bodyMd, tokenFor(item->attachments[0]) + "\n");
        EXPECT_FALSE(store->incomingSharedFile());
        EXPECT_EQ(toastText(*store), c.toast);
        EXPECT_EQ(fixture.haptics->impacts.back(), HapticStyle::light);
    }
}

// The item is stored with its file or not at all: a second try would make a second item.
TEST_F(IncomingHandoverTest, CreatingWhenTheFileCannotBeStoredMakesNoItem) {
    // The database would accept the item here; only storing its file fails. An item left behind
    // would show that the two are not kept together.
    writeAll(store->attachmentsCacheDir(), "a file where the folder belongs");
    store->setIncomingSharedFile(sharedFile("scan.pdf"));
    const auto waiting = store->incomingSharedFile();
    EXPECT_FALSE(store->createItemWithIncomingFile(*waiting, "", ItemKind::task));
    // Looks in the database through the search as well as in the loaded list below, so an item
    // that was stored but not yet loaded is noticed too.
    EXPECT_TRUE(store->searchRecent("", "all").empty());
    EXPECT_TRUE(store->items().empty());
    EXPECT_EQ(toastText(*store), "Failed to create item");
    EXPECT_EQ(store->incomingSharedFile(), waiting);
}

TEST_F(IncomingHandoverTest, AFailedCreateKeepsTheHandover) {
    // The opposite failure: the file could be stored, but the database refuses the item.
    store->db().execute("CREATE TRIGGER no_items BEFORE INSERT ON items BEGIN SELECT RAISE(ABORT, 'full'); END");
    store->setIncomingSharedFile(sharedFile("scan.pdf"));
    const auto waiting = store->incomingSharedFile();
    EXPECT_FALSE(store->createItemWithIncomingFile(*waiting, "", ItemKind::note));
    EXPECT_EQ(toastText(*store), "Failed to create item");
    EXPECT_EQ(fixture.console->linesStartingWith("[Quillet createItemWithIncomingFile error] ").size(), 1);
    EXPECT_EQ(store->incomingSharedFile(), waiting);
    // No file may stay in the cache folder without an item that refers to it.
    EXPECT_TRUE(QDir(store->attachmentsCacheDir()).isEmpty());
}

} // namespace
} // namespace quillet::app::testing
