/*
 * Checks the file that HandoverWriter leaves for the app, from both ends. Some tests look at the
 * file itself: its path, JSON content, permissions, and what happens when the folder or file is
 * missing, blocked or a link. The last two let the app's FileHandoverReader and store take the
 * file and compare the contacts that come out. All share a fixture with a temporary home and a
 * fixed clock, and those that reuse the hand-over path in a loop must clear it between rows.
 */
#include "contact_extraction.h"
#include "handover_writer.h"
#include "quick_preview.h"
#include "share_test_support.h"

#include "platform/file_handover_reader.h"
#include "support/contact_fixtures.h"
#include "support/store_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillet::share::testing {
namespace {

using app::testing::StoreFixture;

// Keeps the permission bits with set-id and sticky, and drops the file type. A path that cannot be
// read gives 0, which matches none of the expected modes. stat follows links, so for a link this
// is the mode of its target.
unsigned modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A file that cannot be opened reads as empty, which differs from the text the link test expects.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing file and broken JSON both give an empty object, so the checks on its keys fail without
// a crash.
QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The helper and the app on one temporary home: the fixture points the runtime folder there.
class HandoverWriterTest : public ::testing::Test {
protected:
    // The 250 ms are there to be seen in writtenAt: the expected text ends in ".250Z", so a writer
    // that cut the time to whole seconds would fail.
    QDateTime writerNow() const {
        return QDateTime::fromSecsSinceEpoch(StoreFixture::defaultNow, Qt::UTC).addMSecs(250);
    }
    // Each call makes a new writer on the path of the current environment. Its clock captures
    // this, so the writer must not outlive the test object.
    HandoverWriter writer() const {
        return HandoverWriter(HandoverWriter::defaultPath(), [this] { return writerNow(); });
    }

    // GoogleTest builds a new test object for each test, so each starts with its own fixture.
    StoreFixture fixture;
};

TEST_F(HandoverWriterTest, WritesWhereTheAppLooksWithTheTypesOfTheKind) {
    EXPECT_EQ(HandoverWriter::defaultPath(), app::FileHandoverReader::defaultPath());
    // Guards the tests themselves: a path outside the temporary home would have them write to the
    // user's real hand-over.
    EXPECT_TRUE(HandoverWriter::defaultPath().startsWith(fixture.homePath()));

    const struct {
        const char* ext;
        QStringList types;
    } cases[] = {
        {"csv", {"text/csv", "text/vcard"}},
        {"vcf", {"application/x-quillet-vcard", "text/vcard"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        const QByteArray data = QByteArray("data of ") + c.ext;
        ASSERT_TRUE(writer().write(data, c.ext));
        const QJsonObject root = readJson(HandoverWriter::defaultPath());
        EXPECT_EQ(root.value("writtenAt").toString(), "2025-01-01T17:30:00.250Z");
        const QJsonObject items = root.value("items").toObject();
        // QJsonObject gives its keys sorted, so the expected list is sorted too. Comparing the
        // whole list also shows that the vcf round kept nothing of the csv round before it.
        EXPECT_EQ(QStringList(items.keys()), [&] { auto t = c.types; t.sort(); return t; }());
        for (const QString& type : c.types)
            EXPECT_EQ(QByteArray::fromBase64(items.value(type).toString().toLatin1()), data) << type.toStdString();
    }
}

TEST_F(HandoverWriterTest, MakesAPrivateFolderAndFile) {
    const QString path = HandoverWriter::defaultPath();
    // The folder must not exist yet, or its mode would tell nothing about how the writer creates
    // it.
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(writer().write("FN:Ana", "vcf"));
    EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), 0700);
    EXPECT_EQ(modeOf(path), 0600);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"handover.json"});
}

TEST_F(HandoverWriterTest, ALaterShareReplacesTheFirst) {
    ASSERT_TRUE(writer().write("Name\nAna", "csv"));
    ASSERT_TRUE(writer().write("FN:Budi", "vcf"));
    const QJsonObject items = readJson(HandoverWriter::defaultPath()).value("items").toObject();
    // text/vcard is written for both kinds, so only text/csv can show that the first share was
    // replaced and not merged.
    EXPECT_FALSE(items.contains("text/csv"));
    EXPECT_EQ(QByteArray::fromBase64(items.value("application/x-quillet-vcard").toString().toLatin1()), "FN:Budi");
}

TEST_F(HandoverWriterTest, FailsWhenTheFileCannotBeWritten) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const struct {
        const char* name;
        QString path;
        std::function<void()> prepare;
    } cases[] = {
        {"no runtime folder", fixture.homePath() + "/gone/quillet/handover.json", [] {}},
        {"a file where the folder goes", runtime + "/quillet/handover.json",
         [&] { writeFile(runtime + "/quillet", "x"); }},
        {"a folder where the file goes", runtime + "/quillet/handover.json",
         [&] { QDir().mkpath(runtime + "/quillet/handover.json"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first call removes a plain file, the second a folder with its content; whichever
        // does not apply does nothing.
        QFile::remove(runtime + "/quillet");
        QDir(runtime + "/quillet").removeRecursively();
        c.prepare();
        // Built by hand, since the path differs by row and writer() has only the default one.
        EXPECT_FALSE(HandoverWriter(c.path, [this] { return writerNow(); }).write("FN:Ana", "vcf"));
    }
}

// A link planted in the hand-over folder, or in its place, is never written through.
TEST_F(HandoverWriterTest, NeverWritesThroughAPlantedLink) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = runtime + "/quillet";
    const QString document = fixture.homePath() + "/document.txt";
    const QString other = fixture.homePath() + "/other";
    const struct {
        const char* name;
        std::function<void()> plant;
        // A link in place of the file is replaced, so the write succeeds. A link in place of the
        // folder makes the write fail.
        bool written;
    } cases[] = {
        {"the file a link to a document",
         [&] { QDir().mkpath(folder); QFile::link(document, folder + "/handover.json"); }, true},
        {"the folder a link to another folder", [&] { QFile::link(other, folder); }, false},
        {"the folder a link to nowhere", [&] { QFile::link(fixture.homePath() + "/nowhere", folder); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link has to go first: removeRecursively on a path that is still a link to a folder
        // would work on the content of that other folder.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QDir(other).removeRecursively();
        // The link's targets are put back to a known state, an empty folder and a short text, so
        // that any write through a link shows.
        QDir().mkpath(other);
        writeFile(document, "my own notes");
        c.plant();
        EXPECT_EQ(writer().write("FN:Ana", "vcf"), c.written);
        EXPECT_EQ(readAll(document), "my own notes");
        // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
        EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        EXPECT_FALSE(QFileInfo::exists(fixture.homePath() + "/nowhere"));
        if (c.written) {
            // The link itself was replaced by the hand-over.
            EXPECT_FALSE(QFileInfo(folder + "/handover.json").isSymLink());
            // modeOf follows links, so this is the hand-over's own mode only once the path is no
            // longer a link.
            EXPECT_EQ(modeOf(folder + "/handover.json"), 0600);
            EXPECT_TRUE(readJson(folder + "/handover.json").contains("items"));
        }
    }
}

TEST_F(HandoverWriterTest, AFolderOthersCanEnterIsMadePrivate) {
    const QString folder = QFileInfo(HandoverWriter::defaultPath()).absolutePath();
    QDir().mkpath(folder);
    // The mode that mkpath gives depends on the umask, so it is set outright to one that lets
    // others in.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_TRUE(writer().write("FN:Ana", "vcf"));
    EXPECT_EQ(modeOf(folder), 0700);
}

// The app's own reader takes the file, and its store opens the contacts it holds.
TEST_F(HandoverWriterTest, TheAppImportsWhatTheHelperLeft) {
    const struct {
        const char* ext;
        QByteArray data;
        // The writer is given data and an extension but no file name, so only the extension tells
        // the two titles apart.
        QString title;
        QStringList names;
    } cases[] = {
        {"vcf", app::testing::twoContactsVCard, "WhatsApp Contact.vcf", {"Budi Santoso", "Sari Dewi"}},
        {"csv", app::testing::oneContactCSV, "WhatsApp Contact.csv", {"Rina Wijaya"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        // A new reader and store for each row, so no import is carried over from the row before.
        fixture.handoverReader = std::make_shared<app::FileHandoverReader>(app::FileHandoverReader::defaultPath(), fixture.clock);
        const auto store = fixture.makeStore();
        ASSERT_TRUE(writer().write(c.data, c.ext));
        store->checkSharedContactsFromExtension();
        ASSERT_TRUE(store->incomingContactsImport());
        EXPECT_EQ(store->incomingContactsImport()->sourceTitle, c.title);
        QStringList names;
        for (const auto& candidate : store->incomingContactsImport()->candidates) names << candidate.name;
        EXPECT_EQ(names, c.names);
        // The file is gone from its path while the import is still open. That the folder is empty
        // is checked only after the clear.
        EXPECT_FALSE(QFile::exists(HandoverWriter::defaultPath()));
        // Its sheet closes: the hand-over is done with.
        store->clearIncomingContactsImport();
        EXPECT_EQ(QDir(QFileInfo(HandoverWriter::defaultPath()).absolutePath())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{});
    }
}

// A card saved as UTF-16 (as some phones and Windows tools export), shared through the helper,
// reaches the app's import sheet with its name exactly as written.
TEST_F(HandoverWriterTest, AUtf16CardArrivesWithItsExactName) {
    // Mixes a letter that Latin-1 has with ones it lacks, so reading the bytes in the wrong
    // encoding cannot give the same name.
    const QString name = QString::fromUtf8("Zoë Łukasz 李明");
    // The text must be mostly ASCII for the rows without a mark. Of its 115 code units only Ł, 李
    // and 明 have a high byte that is not NUL, which leaves 112 NULs on one side and none on the
    // other, far over the one in eight that utf16OrderFromNuls asks for.
    const QString card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name +
                         "\r\nTEL;TYPE=CELL:0812 3456 7890\r\nPHOTO;ENCODING=b:aaaa\r\n bbbb\r\nEND:VCARD\r\n";
    const struct {
        const char* name;
        QStringEncoder::Encoding encoding;
        QByteArray bom;
    } cases[] = {
        {"little end with a mark", QStringEncoder::Utf16LE, "\xFF\xFE"},
        {"little end without", QStringEncoder::Utf16LE, ""},
        {"big end with a mark", QStringEncoder::Utf16BE, "\xFE\xFF"},
        {"big end without", QStringEncoder::Utf16BE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The encoder writes no byte-order mark unless told to, so the row's own mark is put in
        // front, or none.
        QStringEncoder encoder(c.encoding);
        const QByteArray bytes = c.bom + QByteArray(encoder.encode(card));
        const auto provider = vCardProvider(bytes);
        const ExtractionOutcome outcome = extractContactPayload(*provider);
        ASSERT_TRUE(outcome.payload);
        EXPECT_EQ(quickPreview(outcome.payload->data, "card.vcf"), (ContactPreview{name, "0812 3456 7890"}));
        // The preview must also cope with the raw UTF-16 bytes, not just with the UTF-8 payload
        // above.
        EXPECT_EQ(quickPreview(bytes, "card.vcf").name, name);

        fixture.handoverReader =
            std::make_shared<app::FileHandoverReader>(app::FileHandoverReader::defaultPath(), fixture.clock);
        const auto store = fixture.makeStore();
        ASSERT_TRUE(writer().write(outcome.payload->data, outcome.payload->ext));
        store->checkSharedContactsFromExtension();
        ASSERT_TRUE(store->incomingContactsImport());
        // An ASSERT, because the next lines index the first candidate.
        ASSERT_EQ(store->incomingContactsImport()->candidates.size(), 1);
        EXPECT_EQ(store->incomingContactsImport()->candidates[0].name, name);
        // The app stores the number in international form: the spaces go and the leading 0 becomes
        // 62.
        EXPECT_EQ(store->incomingContactsImport()->candidates[0].phone, "6281234567890");
        // Closes the import so that the next row starts without a hand-over in progress.
        store->clearIncomingContactsImport();
    }
}

} // namespace
} // namespace quillet::share::testing
