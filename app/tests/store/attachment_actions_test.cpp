/*
 * Runs the store's attachment calls on a real repository and cache folder, with a fake sync
 * backend answering previews. Added bytes go to a cache file named after the attachment's id and
 * cleaned name, and a record with size, SHA-256 and type goes to the repository, from where the
 * item list and the pending uploads pick it up. The failure tests expect an empty result, a toast
 * and one console line, and clear the last two before each case because the cases share a store.
 * The preview tests follow the dirtyLocal flag, which marks a cached file changed since its
 * upload.
 */
#include "store/file_name_rules.h"
#include "support/fake_sync_backend.h"
#include "support/fifo_unblocker.h"
#include "support/full_disk_guard.h"
#include "support/power_cut_disk.h"
#include "support/store_fixture.h"
#include "support/toast_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillet::app::testing {
using quillet::testing::FullDiskGuard;
namespace {

// An unreadable file gives a marker, not an empty array, so a missing file can't pass for an empty
// one where the expected content is "", as with the blank x.txt.
QByteArray readAll(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The file is closed when the function returns, so the data is flushed before the store looks at
// it. A failed open ends only this helper, not the calling test.
void writeAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Lower-case hex, the form in which the records hold their hash.
std::string sha256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString();
}

class AttachmentActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Previews are answered at once; no file unless a test says so.
        backend->fetchAnswer = [](const Attachment&) { return std::optional<QString>(); };
        // Set before makeStore(), so the store is built with the fake backend. Each test then
        // starts with one item that has no attachments.
        fixture.syncBackend = backend;
        store = fixture.makeStore();
        item = store->repo().createItem("Laporan", "Laporan", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
    }

    QString itemId() const { return QString::fromStdString(item.id); }
    QString cacheDir() const { return store->attachmentsCacheDir(); }
    // The attachments cache made unusable: a file where the folder belongs.
    void blockCacheFolder() {
        // The folder has to go first, since a file can't be opened for writing at a path that is a
        // folder.
        QDir(cacheDir()).removeRecursively();
        writeAll(cacheDir(), "not a folder");
    }
    std::int64_t outboxCount() { return store->repo().outboxCount(); }

    // Members are destroyed in reverse order, so the store goes before the backend and the fixture
    // it was made from. Keep the fixture first.
    StoreFixture fixture;
    std::shared_ptr<FakeSyncBackend> backend = std::make_shared<FakeSyncBackend>();
    std::unique_ptr<AppStore> store;
    Item item;
};

// Outer white space is trimmed, including the no-break space and U+2029, and then "/", ":" and "\"
// each become "_", so " a/b:c\d " gives "a_b_c_d". Other characters such as "|" and "]" stay.
TEST(FileNameRulesTest, SanitisesNames) {
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {" a/b:c\\d ", "a_b_c_d"},
        {"  \n\t ", "berkas_1735689600"},
        {"", "berkas_1735689600"},
        {"Laporan Q1 (final).PDF", "Laporan Q1 (final).PDF"},
        {"a|b]].pdf", "a|b]].pdf"},
        {"\u00A0r\u00E9sum\u00E9.txt\u2029", "r\u00E9sum\u00E9.txt"},
    };
    // A name with nothing left becomes "berkas_" and the time in whole seconds. The .9 shows that
    // the time is cut, not rounded: rounding would give 1735689601.
    for (const auto& c : cases)
        EXPECT_EQ(FileNameRules::sanitizeFileName(c.name, 1735689600.9), c.expected) << c.name.toStdString();
}

// The extension is matched without regard to case. The caller's fallback is returned for a name
// without an extension, for an unknown one, and for ".hidden", whose only dot is the leading one.
TEST(FileNameRulesTest, TypesNamesByExtension) {
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {"photo.JPG", "image/jpeg"},      {"report.pdf", "application/pdf"}, {"notes", "fallback/x"},
        {"archive.unknownext", "fallback/x"}, {".hidden", "fallback/x"},     {"Plan.MD", "text/markdown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameRules::mimeTypeForName(c.name, "fallback/x"), c.expected) << c.name.toStdString();
}

// A type given by the caller wins over the extension, as with scan.png. An empty one is looked up
// from the name and ends as application/octet-stream. The blank name's expected number is a
// constant, so the test relies on the store's clock standing still.
TEST_F(AttachmentActionsTest, AddAttachmentWritesTheCacheFileAndRecordsIt) {
    const struct {
        QString name;
        QString mime;
        QString expectedName;
        QString expectedMime;
    } cases[] = {
        {"photo.JPG", "", "photo.JPG", "image/jpeg"},
        {"notes", "", "notes", "application/octet-stream"},
        {"scan.png", "image/x-custom", "scan.png", "image/x-custom"},
        {" Q1/Q2: plan.txt ", "", "Q1_Q2_ plan.txt", "text/plain"},
        {"   ", "", "berkas_1735752600", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The name is part of the data, so each case has its own bytes and hash, and a record
        // paired with the wrong file would show.
        const QByteArray data = "abc " + c.name.toUtf8();
        const auto attachment = store->addAttachment(itemId(), c.name, data, c.mime);
        ASSERT_TRUE(attachment);
        EXPECT_EQ(attachment->fileName, c.expectedName.toStdString());
        EXPECT_EQ(attachment->relPath, c.expectedName.toStdString());
        EXPECT_EQ(attachment->mimeType, c.expectedMime.toStdString());
        EXPECT_EQ(attachment->sizeBytes, data.size());
        EXPECT_EQ(attachment->sha256, sha256(data));
        EXPECT_EQ(QFileInfo(QString::fromStdString(attachment->localCachePath)).absolutePath(),
                  QFileInfo(cacheDir()).absoluteFilePath());
        // The id comes first, then "_" and the cleaned name, so the file on disk never carries the
        // raw name with its slashes.
        EXPECT_EQ(QFileInfo(QString::fromStdString(attachment->localCachePath)).fileName(),
                  QString::fromStdString(attachment->id) + "_" + c.expectedName);
        EXPECT_EQ(readAll(attachment->localCachePath), data);
        // Compares the whole returned attachment with the stored one, so a field set only on the
        // returned copy fails here.
        EXPECT_EQ(store->repo().getAttachment(attachment->id), attachment);
    }
    EXPECT_TRUE(fixture.console->lines.isEmpty());
    // The reload shows them on the item; the next sync uploads them.
    ASSERT_EQ(store->items().size(), 1u);
    EXPECT_EQ(store->items()[0].attachments.size(), std::size(cases));
    EXPECT_EQ(store->repo().listPendingUploadAttachments().size(), std::size(cases));
}

// The file is in the cache before the record that names it can reach the disk: a power cut that
// keeps the record (a push puts the commits before it on disk) keeps the file.
TEST(AttachmentActionsPowerCut, AnAttachedFileOutlivesACutThatKeepsItsRecord) {
    // Declared before the fixture and the store, so it is there before they open files and
    // outlasts them both.
    quillet::testing::PowerCutDisk disk;
    StoreFixture fixture;
    auto store = fixture.makeStore();
    const Item item =
        store->repo().createItem("Laporan", "Laporan", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
    const auto attachment = store->addAttachment(QString::fromStdString(item.id), "notes.txt", "the bytes", "");
    ASSERT_TRUE(attachment);
    // Puts the commits so far on disk, the attachment's record among them. The item created next
    // is left unflushed on purpose, as the part the cut should take.
    store->repo().db()->flushCommits();
    store->repo().createItem("Sesudah", "Sesudah", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
    // The power goes off before the store is closed, so whatever closing it still writes comes too
    // late to help the file survive.
    disk.powerOff(fixture.appFolder().toStdString());
    store.reset();
    disk.cut(fixture.appFolder().toStdString());

    store = fixture.makeStore();
    // The control: if the unflushed item were still there, the cut would have lost nothing and the
    // checks below would prove nothing.
    ASSERT_FALSE(store->repo().db()->queryOne("SELECT 1 AS found FROM items WHERE title = 'Sesudah'"))
        << "the cut took nothing back";
    const auto stored = store->repo().getAttachment(attachment->id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(readAll(stored->localCachePath), "the bytes");
}

// Both records keep the name a.txt. Only the id in front of the cached file's name keeps the
// second from overwriting the first.
TEST_F(AttachmentActionsTest, SameNameOnOneItemGetsTwoCacheFiles) {
    const auto first = store->addAttachment(itemId(), "a.txt", "first", "");
    const auto second = store->addAttachment(itemId(), "a.txt", "second", "");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->localCachePath, second->localCachePath);
    EXPECT_EQ(readAll(first->localCachePath), "first");
    EXPECT_EQ(readAll(second->localCachePath), "second");
}

TEST_F(AttachmentActionsTest, AddAttachmentFailuresToastAndGiveNothing) {
    const struct {
        const char* name;
        std::function<void()> breakIt;
        QString itemId;
    } cases[] = {
        {"unknown item", [] {}, "no-such-item"},
        {"cache folder blocked", [this] { blockCacheFolder(); }, itemId()},
    };
    // The order of the cases matters: blocking the cache folder is never undone, so that case has
    // to stay last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.console->lines.clear();
        store->setToast(std::nullopt);
        c.breakIt();
        EXPECT_FALSE(store->addAttachment(c.itemId, "a.txt", "x", ""));
        EXPECT_EQ(toastText(*store), "Failed to attach file");
        EXPECT_EQ(fixture.console->linesStartingWith("[Quillet addAttachment error] ").size(), 1);
    }
}

// On a full disk nothing is attached, the user is told, and the cache holds no file for it (not even
// an empty one the record would point at).
TEST_F(AttachmentActionsTest, AFullDiskAttachesNothingAndLeavesNoFile) {
    const QString small = fixture.homePath() + "/catatan.txt";
    writeAll(small, "rapat jam 3\n");
    const QString scan = fixture.homePath() + "/scan.pdf";
    // 256 KiB against 64 KiB of room, so the write starts well and fails with part of the file
    // already in the cache. That part has to be removed again.
    writeAll(scan, QByteArray(256 * 1024, 's'));
    const struct {
        const char* name;
        rlim_t room;
        std::function<std::optional<Attachment>()> attach;
    } cases[] = {
        {"picked file", 0, [&] { return store->importAttachment(itemId(), QUrl::fromLocalFile(small)); }},
        {"blank file", 0, [&] { return store->createBlankFileAttachment(itemId(), "Plan.md"); }},
        // Part of it fits: the write stops part way.
        {"picked file bigger than the room left", 64 * 1024,
         [&] { return store->importAttachment(itemId(), QUrl::fromLocalFile(scan)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.console->lines.clear();
        store->setToast(std::nullopt);
        std::optional<Attachment> attached;
        {
            // The guard works through a limit on file size, which is why the error expected below
            // is "File too large" and not one about space. It lives only in this block, so the
            // limit is gone before the checks and the reload run.
            const FullDiskGuard full(c.room);
            ASSERT_TRUE(full.active());
            attached = c.attach();
        }
        EXPECT_FALSE(attached);
        EXPECT_EQ(toastText(*store), "Failed to attach file");
        const QStringList lines = fixture.console->linesStartingWith("[Quillet addAttachment error] ");
        ASSERT_EQ(lines.size(), 1) << fixture.console->lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].endsWith(": File too large")) << lines[0].toStdString();
        // Hidden files are listed too, so a leftover temporary file with a leading dot would be
        // found.
        EXPECT_EQ(QDir(cacheDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Reads the items again from the repository, so a record left behind there would show up
        // and not only one in memory.
        store->reloadAll();
        ASSERT_EQ(store->items().size(), 1u);
        EXPECT_TRUE(store->items()[0].attachments.empty());
    }
}

// Markdown starts with a heading made from the name without its last extension, so "Rapat 3.1.md"
// gives "# Rapat 3.1" and not "# Rapat 3". A name without an extension becomes text/plain here,
// where addAttachment() falls back to application/octet-stream.
TEST_F(AttachmentActionsTest, BlankFilesByExtension) {
    const struct {
        QString name;
        QByteArray content;
        QString mime;
    } cases[] = {
        {"Plan.MD", "# Plan\n\n", "text/markdown"},
        {"Rapat 3.1.md", "# Rapat 3.1\n\n", "text/markdown"},
        {"data.csv", "Kolom 1,Kolom 2,Kolom 3\n", "text/csv"},
        {"x.txt", "", "text/plain"},
        {"catatan", "", "text/plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto attachment = store->createBlankFileAttachment(itemId(), c.name);
        ASSERT_TRUE(attachment);
        EXPECT_EQ(attachment->fileName, c.name.toStdString());
        EXPECT_EQ(attachment->mimeType, c.mime.toStdString());
        EXPECT_EQ(readAll(attachment->localCachePath), c.content);
        EXPECT_EQ(attachment->sizeBytes, c.content.size());
    }
}

TEST_F(AttachmentActionsTest, ImportCopiesThePickedFile) {
    const QString source = fixture.homePath() + "/Scan Kontrak.pdf";
    QByteArray pdf = "%PDF-1.4\n";
    // With the 9-byte header this makes 3145754 bytes, 26 more than a whole number of KiB, so a
    // copy in KiB-sized chunks must also handle a short last one.
    pdf += QByteArray(3 * 1024 * 1024 + 17, 'x'); // more than one copy chunk
    writeAll(source, pdf);

    const auto attachment = store->importAttachment(itemId(), QUrl::fromLocalFile(source));
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->fileName, "Scan Kontrak.pdf");
    EXPECT_EQ(attachment->mimeType, "application/pdf");
    EXPECT_EQ(attachment->sizeBytes, pdf.size());
    EXPECT_EQ(attachment->sha256, sha256(pdf));
    EXPECT_EQ(readAll(attachment->localCachePath), pdf);
    // Importing copies, so the user's own file stays where it was.
    EXPECT_TRUE(QFile::exists(source));
}

TEST_F(AttachmentActionsTest, ImportOfAnUnreadableFileToastsFailedToRead) {
    const QString fifo = fixture.homePath() + "/pipe.txt";
    // Opening a FIFO for reading blocks until a writer comes, so the file's kind must be checked
    // before it is opened. /dev/zero in the table is the other trap: reading it never reaches an
    // end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const FifoUnblocker guard(fifo);
    const QString sparse = fixture.homePath() + "/big.iso";
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 600 * 1024 * 1024 is the 629145600 bytes the console line has to name.
        ASSERT_TRUE(file.resize(600LL * 1024 * 1024)); // sparse: no data written
    }
    const struct {
        const char* name;
        QUrl url;
        QString consoleHas;
    } cases[] = {
        {"missing", QUrl::fromLocalFile(fixture.homePath() + "/missing.pdf"), "missing.pdf"},
        {"folder", QUrl::fromLocalFile(fixture.homePath()), "is a folder"},
        {"600 MiB", QUrl::fromLocalFile(sparse), "629145600 bytes"},
        {"not a file URL", QUrl("https://example.com/a.pdf"), "not a local file"},
        {"FIFO", QUrl::fromLocalFile(fifo), "not a regular file"},
        {"device", QUrl::fromLocalFile("/dev/zero"), "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.console->lines.clear();
        store->setToast(std::nullopt);
        EXPECT_FALSE(store->importAttachment(itemId(), c.url));
        EXPECT_EQ(toastText(*store), "Failed to read file");
        const QStringList lines = fixture.console->linesStartingWith("[Quillet importAttachment error] ");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(c.consoleHas)) << lines[0].toStdString();
    }
    // Checked after all the cases: no refused file may leave a partial copy in the cache or a
    // record waiting for upload.
    EXPECT_TRUE(QDir(cacheDir()).isEmpty());
    EXPECT_TRUE(store->repo().listPendingUploadAttachments().empty());
}

// A previewed file as it is after a sync: uploaded and clean.
Attachment uploaded(AppStore& store, const QString& itemId, const QString& name, const QByteArray& data) {
    // The item must exist, because the result is used without a check.
    const auto attachment = store.addAttachment(itemId, name, data, "");
    store.repo().markAttachmentUploaded(attachment->id, "blob/" + attachment->id, attachment->sha256);
    // Read again from the repository: the copy from addAttachment() was taken before the upload
    // was marked and would not show it.
    return *store.repo().getAttachment(attachment->id);
}

TEST_F(AttachmentActionsTest, EditsAfterThePreviewAreMarkedForUpload) {
    const Attachment attachment = uploaded(*store, itemId(), "notes.md", "# Notes\n");
    const auto outboxBefore = outboxCount();

    store->setToast(std::nullopt);
    // The file still matches its record, so the check must leave no trace: no toast, no dirty flag
    // and no new outbox entry.
    store->checkAttachmentModifiedAfterPreview(attachment);
    EXPECT_FALSE(store->toast());
    EXPECT_FALSE(store->repo().getAttachment(attachment.id)->dirtyLocal);
    EXPECT_EQ(outboxCount(), outboxBefore);

    const QByteArray edited = "# Notes\n\n- beli kopi\n";
    writeAll(QString::fromStdString(attachment.localCachePath), edited);
    // The attachment passed in still has the size and hash from before the edit. The changed bytes
    // in the cache file are what set the flag and refresh the record.
    store->checkAttachmentModifiedAfterPreview(attachment);
    const auto stored = store->repo().getAttachment(attachment.id);
    EXPECT_TRUE(stored->dirtyLocal);
    EXPECT_EQ(stored->sizeBytes, edited.size());
    EXPECT_EQ(stored->sha256, sha256(edited));
    EXPECT_EQ(toastText(*store), "Synced changes: notes.md");
    EXPECT_EQ(store->repo().listPendingUploadAttachments().size(), 1u);

    // Gone files and unknown ids end the check silently.
    store->setToast(std::nullopt);
    // The record still exists here and only its file is gone. The unknown attachment below is the
    // opposite case, an id with no record at all.
    QFile::remove(QString::fromStdString(attachment.localCachePath));
    store->checkAttachmentModifiedAfterPreview(attachment);
    Attachment unknown;
    unknown.id = "nope";
    store->checkAttachmentModifiedAfterPreview(unknown);
    EXPECT_FALSE(store->toast());
    EXPECT_TRUE(fixture.console->lines.isEmpty());
}

TEST_F(AttachmentActionsTest, PreviewAsksTheBackendWithTheStoredHostOnlyWhenConfigured) {
    const Attachment attachment = uploaded(*store, itemId(), "a.txt", "a");
    store->setApiKey("k-123");
    const struct {
        QString mode;
        QString host;
        QString expectedHost;
    } cases[] = {
        {"local", "http://h:8080", ""},
        {"client", "   ", ""},
        {"client", " http://h:8080 ", " http://h:8080 "},
    };
    for (const auto& c : cases) {
        store->setSyncMode(c.mode);
        store->setHostURL(c.host);
        // Cleared for each case, so that index 0 below is this case's request.
        backend->fetches.clear();
        store->fetchAttachmentForPreview(attachment);
        ASSERT_EQ(backend->fetches.size(), 1u);
        EXPECT_EQ(backend->fetches[0].host, c.expectedHost) << c.mode.toStdString() << c.host.toStdString();
        EXPECT_EQ(backend->fetches[0].key, "k-123");
        EXPECT_EQ(backend->fetches[0].attachment.id, attachment.id);
    }
}

TEST_F(AttachmentActionsTest, AFileChangedOutsideTheAppIsPreviewedAsTheLocalOne) {
    // The freshness check keeps a dirty local file and downloads over a clean one.
    backend->fetchAnswer = [this](const Attachment& a) -> std::optional<QString> {
        // The flag is read at the moment of the fetch. The store therefore has to notice the
        // outside change and mark it before it asks the backend, or the edited file would be
        // answered with "/downloaded" as well.
        const auto stored = store->repo().getAttachment(a.id);
        return stored->dirtyLocal ? QString::fromStdString(stored->localCachePath) : QString("/downloaded");
    };
    const Attachment unchanged = uploaded(*store, itemId(), "same.txt", "same");
    const Attachment changed = uploaded(*store, itemId(), "edited.txt", "before");
    // Written straight to the cache file without telling the store, as another program would do
    // it.
    writeAll(QString::fromStdString(changed.localCachePath), "after, edited elsewhere");
    store->setToast(std::nullopt);

    // result() waits for the future to finish. It returns here because the fake answers at once.
    EXPECT_EQ(store->fetchAttachmentForPreview(unchanged).result(), QString("/downloaded"));
    EXPECT_FALSE(store->repo().getAttachment(unchanged.id)->dirtyLocal);

    EXPECT_EQ(store->fetchAttachmentForPreview(changed).result(), QString::fromStdString(changed.localCachePath));
    const auto stored = store->repo().getAttachment(changed.id);
    EXPECT_TRUE(stored->dirtyLocal);
    EXPECT_EQ(stored->sha256, sha256("after, edited elsewhere"));
    // The change is recorded silently, unlike checkAttachmentModifiedAfterPreview(), which shows
    // "Synced changes".
    EXPECT_FALSE(store->toast());
}

TEST_F(AttachmentActionsTest, DeleteKeepsTheCachedFile) {
    const auto attachment = store->addAttachment(itemId(), "a.txt", "a", "");
    // The record disappears from the repository and the item, so the path checked at the end comes
    // from the copy returned by addAttachment().
    store->deleteAttachment(QString::fromStdString(attachment->id));
    EXPECT_FALSE(store->repo().getAttachment(attachment->id));
    EXPECT_TRUE(store->items()[0].attachments.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(attachment->localCachePath)));
}

} // namespace
} // namespace quillet::app::testing
