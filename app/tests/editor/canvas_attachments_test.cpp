// The editor's files: picked photos and files, bytes from paste and camera, typed file names, the
// preview of an opened attachment and the strip's delete. Dialog results go to the controller
// directly; the camera is the fixture's fake and the preview fetch the fake sync backend.
#include "editor/blank_canvas_view_model.h"
#include "editor/body/attachment_stamp.h"
#include "editor/body/canvas_input_controller.h"
#include "editor/body/rich_canvas_text_view.h"
#include "support/fake_sync_backend.h"
#include "support/held_write_lock.h"
#include "support/store_fixture.h"
#include "support/toast_text.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <quillet/item_patch.h>
#include <quillet/outbox_entry.h>
#include <unicode/timezone.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// 2026-12-14 09:30:05 in Jakarta.
constexpr Instant shotTime = 1797215405;

// One stored task opened in a view model of its own, over a fresh store, a fake sync backend and a
// clock standing at shotTime. Members are destroyed in reverse order, so the view model goes
// before the fixture whose store it points to; keep f declared first.
struct Editor {
    StoreFixture f;
    std::shared_ptr<FakeSyncBackend> backend = std::make_shared<FakeSyncBackend>();
    AppStore* store = nullptr;
    Item item;
    std::unique_ptr<BlankCanvasViewModel> vm;
    QTemporaryDir files;
    // Every toast shown, in order.
    QStringList toasts;

    // The backend and the clock are put into the fixture before its store is first asked for. The
    // body becomes the task's stored text, so a test can start from typed words or from a file
    // token.
    explicit Editor(const std::string& body = "") {
        f.syncBackend = backend;
        f.setNow(shotTime);
        store = &f.store();
        // The signal may also come when no toast is up, so only a present one is recorded. Each
        // entry is one announcement, which lets a test count toasts and check their order, not
        // just read the latest.
        QObject::connect(store, &AppStore::toastChanged, store, [this] {
            if (store->toast()) toasts << store->toast()->message;
        });
        item = store->repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo, ItemPriority::normal, body);
        open();
    }
    // The item was written through the repository, behind the store, so the store reloads before
    // the view model looks the item up. The store is set before the id, as the id means nothing
    // without it.
    void open() {
        store->reloadAll();
        vm = std::make_unique<BlankCanvasViewModel>();
        vm->setStore(store);
        vm->setItemId(QString::fromStdString(item.id));
    }
    CanvasAttachmentController& attachments() { return *vm->attachments(); }

    // Writes a real file into the temporary folder. The QFile closes as it leaves scope, so the
    // bytes are on disk by the time the caller uses the URL.
    QUrl file(const QString& name, const QByteArray& bytes = "bytes") {
        const QString path = files.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return QUrl::fromLocalFile(path);
    }
    // A path in the same folder that nothing has written, so opening it fails. It must not reuse a
    // name already given to file().
    QUrl missing(const QString& name) { return QUrl::fromLocalFile(files.filePath(name)); }

    // Lets queued imports and watched futures run to their end.
    static void drain() {
        // Handling one event can post the next, so a single pass would stop partway through a
        // batch. The number of rounds is fixed and nothing checks that the work is done: a longer
        // chain of events needs more rounds.
        for (int i = 0; i < 20; ++i) deliverPostedEvents();
    }
    // Reads the repository and not the view model's copy, so it also works once vm has been reset.
    std::vector<Attachment> stored() { return store->repo().getItem(item.id).value().attachments; }
    // The file tokens the editor was last asked to insert.
    QList<InlineFileInsertion> insertedTokens() {
        // No pending action and an action of another kind both give an empty list. A test that
        // must tell them apart checks pendingEditorAction() itself.
        const auto& action = vm->pendingEditorAction();
        if (!action) return {};
        if (const auto* insert = std::get_if<CanvasEditorAction::InsertFileTokens>(&action->value)) return insert->files;
        return {};
    }
};

} // namespace

// One instant, 02:30:05 UTC, is read in three zones: plus 7 hours gives 09:30:05, plus 13 gives
// 15:30:05, and minus 8 falls back to 18:30:05 on the 13th. The last case pins that fractions are
// cut off: 0.999 stays in second 0 and isn't rounded up to 1.
TEST(AttachmentStamp, IsTheWallClockOfTheZoneInAsciiDigits) {
    struct Case {
        const char* zone;
        Instant at;
        const char* stamp;
    } cases[] = {
        {"Asia/Jakarta", shotTime, "20261214_093005"},
        {"Pacific/Auckland", shotTime, "20261214_153005"}, // UTC+13 in summer
        {"America/Los_Angeles", shotTime, "20261213_183005"},
        {"UTC", 0.999, "19700101_000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attachmentStamp(c.at, *timeZoneNamed(c.zone)), c.stamp) << c.zone;
}

// A lone photo gets the bare stamp, while several get a suffix counted from 1 by their place in
// the pick. An unreadable file keeps its number: with the second of three missing, the names end
// in _1 and _3, yet the toast counts only the 2 that were stored.
TEST(CanvasAttachments, PickedPhotosAreNamedByPositionUnderOneStamp) {
    struct Case {
        const char* what;
        QStringList picked; // "-" before a name: the file cannot be read
        QStringList names;
        QStringList types;
        QString toast;
    } cases[] = {
        {"one photo, no suffix", {"IMG_1.jpeg"}, {"Photo_20261214_093005.jpg"}, {"image/jpeg"},
         "Attached: Photo_20261214_093005.jpg"},
        {"three, the second unreadable", {"a.png", "-b.jpg", "c.jpg"},
         {"Photo_20261214_093005_1.png", "Photo_20261214_093005_3.jpg"}, {"image/png", "image/jpeg"},
         "Attached 2 files"},
        {"a video keeps its type", {"clip.mp4"}, {"Photo_20261214_093005.mp4"}, {"video/mp4"},
         "Attached: Photo_20261214_093005.mp4"},
        {"an unknown type is a JPEG", {"scan.qqzz"}, {"Photo_20261214_093005.jpg"}, {"image/jpeg"},
         "Attached: Photo_20261214_093005.jpg"},
        {"of seven, the first five", {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg", "7.jpg"},
         {"Photo_20261214_093005_1.jpg", "Photo_20261214_093005_2.jpg", "Photo_20261214_093005_3.jpg",
          "Photo_20261214_093005_4.jpg", "Photo_20261214_093005_5.jpg"},
         {"image/jpeg", "image/jpeg", "image/jpeg", "image/jpeg", "image/jpeg"},
         "Attached 5 files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        QList<QUrl> urls;
        // A leading dash is only a mark for this loop: "-b.jpg" becomes the URL of an unwritten
        // b.jpg, and the other names get a file with bytes in it.
        for (const QString& name : c.picked)
            urls << (name.startsWith('-') ? e.missing(name.mid(1)) : e.file(name));
        e.attachments().handlePickedPhotos(urls);
        // The clock moves on while the photos come in; the names keep the stamp of the pick.
        e.f.setNow(shotTime + 1);
        e.drain();

        // Found by name; the tokens carry the pick's order.
        std::map<QString, Attachment> byName;
        // Two files stored under one name would fall together here and fail the size check below.
        // The later contains() check matters too, since operator[] on a missing name would quietly
        // add an empty attachment.
        for (const Attachment& a : e.stored()) byName[QString::fromStdString(a.fileName)] = a;
        ASSERT_EQ(byName.size(), std::size_t(c.names.size()));
        QList<InlineFileInsertion> expected;
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            ASSERT_TRUE(byName.contains(c.names[i])) << c.names[i].toStdString();
            const Attachment& a = byName[c.names[i]];
            EXPECT_EQ(QString::fromStdString(a.mimeType), c.types[i]);
            // The view model must already count the file as one of the body's, though the body has
            // no token for it yet. This is what keeps a file on its way out of the strip.
            EXPECT_TRUE(e.vm->lastInlineFileIds().contains(a.id));
            expected << InlineFileInsertion{QString::fromStdString(a.id), c.names[i]};
        }
        EXPECT_EQ(e.insertedTokens(), expected);
        EXPECT_EQ(e.toasts, QStringList{c.toast}); // one toast for the batch, none for the failure
        // Each unreadable photo leaves one console line in place of a toast. The expected number
        // is the count of names with a leading dash: 1 for the case of three, 0 for the others.
        EXPECT_EQ(e.f.console->linesStartingWith("[Quillet photosPicker error] ").size(),
                  c.picked.filter(QRegularExpression("^-")).size());
    }
}

TEST(CanvasAttachments, APhotoImportRunsOnAfterTheEditorClosedWithoutTokens) {
    Editor e;
    // Both photos are handed over, and the view model is destroyed before any event has run. The
    // import must therefore not depend on the controller: the files still reach the item, but no
    // one is left to toast or to take tokens.
    e.attachments().handlePickedPhotos({e.file("a.jpg"), e.file("b.jpg")});
    e.vm.reset();
    e.drain();
    EXPECT_EQ(e.stored().size(), 2u);
    EXPECT_TRUE(e.toasts.isEmpty());
}

TEST(CanvasAttachments, ImportedFilesAreStoredInOrderAndSkipTheUnreadable) {
    Editor e;
    // The ids are the body's before their tokens are asked for.
    bool idsKnownFirst = true;
    // The handler runs at the moment the action is announced, so it sees the order of the two
    // steps and not just their end state. The flag would stay true if the signal never came; the
    // check for three tokens below rules that out.
    QObject::connect(e.vm.get(), &BlankCanvasViewModel::pendingEditorActionChanged, e.vm.get(), [&] {
        for (const InlineFileInsertion& file : e.insertedTokens())
            idsKnownFirst = idsKnownFirst && e.vm->lastInlineFileIds().contains(file.attachmentId.toStdString());
    });
    // Unlike picked photos, these files are stored by the time the call returns, so nothing is
    // drained. They keep their own names, and the unreadable one is passed over without stopping
    // the two after it; its toast comes before the one for the batch.
    e.attachments().handleImportedFiles({e.file("a.pdf"), e.missing("gone.txt"), e.file("b.csv"), e.file("c.md")});

    const QList<InlineFileInsertion> tokens = e.insertedTokens();
    ASSERT_EQ(tokens.size(), 3);
    EXPECT_EQ(tokens[0].fileName, "a.pdf");
    EXPECT_EQ(tokens[1].fileName, "b.csv");
    EXPECT_EQ(tokens[2].fileName, "c.md");
    EXPECT_TRUE(idsKnownFirst);
    EXPECT_EQ(e.toasts, (QStringList{"Failed to read file", "Attached 3 files"}));
    EXPECT_EQ(e.vm->item().attachments.size(), 3u); // the screen's copy was re-read

    Editor one;
    one.attachments().handleImportedFiles({one.file("laporan.pdf")});
    EXPECT_EQ(one.toasts, QStringList{"Attached: laporan.pdf"});

    // With nothing stored there must be no insert action at all, and no toast that counts zero
    // files.
    Editor none;
    none.attachments().handleImportedFiles({none.missing("x.pdf")});
    EXPECT_FALSE(none.vm->pendingEditorAction());
    EXPECT_EQ(none.toasts, QStringList{"Failed to read file"});

    // The picker's own error text goes to the console only; the user gets a fixed message.
    Editor failed;
    failed.attachments().handleFileImporterError("portal gone");
    EXPECT_EQ(failed.toasts, QStringList{"Failed to pick file"});
    EXPECT_EQ(failed.f.console->linesStartingWith("[Quillet fileImporter error] "),
              QStringList{"[Quillet fileImporter error] portal gone"});
}

TEST(CanvasAttachments, CameraShotsAreStoredAsJpegsNamedByTheirSecond) {
    Editor e;
    e.f.camera->available = false;
    e.attachments().openCameraIfAvailable();
    EXPECT_FALSE(e.attachments().showCameraSheet());
    EXPECT_EQ(e.toasts, QStringList{"Camera unavailable"});

    e.toasts.clear();
    e.f.camera->available = true;
    e.attachments().openCameraIfAvailable();
    ASSERT_TRUE(e.attachments().showCameraSheet());
    // This session is started and then cancelled, so the shot delivered afterwards has no open
    // sheet to belong to. It must be dropped, or a photo the user gave up would end up on the
    // item.
    e.attachments().startCamera(nullptr);
    e.attachments().cancelCamera();
    EXPECT_FALSE(e.attachments().showCameraSheet());
    EXPECT_FALSE(e.f.camera->running);
    e.f.camera->deliverShot(); // a late frame of the closed session
    EXPECT_TRUE(e.stored().empty());

    // The clock stands still, so both shots get the same file name and only their ids tell them
    // apart. A set is used because a repeated id would leave it with one entry and fail the
    // comparison with the two stored ids.
    std::set<std::string> tokenIds;
    for (int shot = 0; shot < 2; ++shot) {
        e.attachments().openCameraIfAvailable();
        e.attachments().startCamera(nullptr);
        e.attachments().takePhoto();
        EXPECT_EQ(e.f.camera->captures, shot + 1);
        e.f.camera->deliverShot();
        EXPECT_FALSE(e.attachments().showCameraSheet());
        const QList<InlineFileInsertion> tokens = e.insertedTokens();
        // One token after the second shot as well: its action replaces that of the first instead
        // of adding to it.
        ASSERT_EQ(tokens.size(), 1);
        EXPECT_EQ(tokens[0].fileName, "Camera_20261214_093005.jpg");
        tokenIds.insert(tokens[0].attachmentId.toStdString());
    }
    const std::vector<Attachment> stored = e.stored();
    ASSERT_EQ(stored.size(), 2u);
    for (const Attachment& a : stored) {
        EXPECT_EQ(a.fileName, "Camera_20261214_093005.jpg");
        EXPECT_EQ(a.mimeType, "image/jpeg");
        QFile file(QString::fromStdString(a.localCachePath));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // FF D8 FF are the bytes a JPEG stream starts with, so this checks the cached content
        // itself and not just the name and type given to it.
        EXPECT_TRUE(file.read(3).startsWith("\xFF\xD8\xFF"));
    }
    EXPECT_NE(stored[0].id, stored[1].id);
    EXPECT_EQ(tokenIds, (std::set<std::string>{stored[0].id, stored[1].id}));
    EXPECT_EQ(toastText(*e.store), "Attached: Camera_20261214_093005.jpg");

    // A camera failing while the sheet is up closes it with the same toast as no camera.
    e.toasts.clear();
    e.attachments().openCameraIfAvailable();
    e.attachments().startCamera(nullptr);
    e.f.camera->fail("device lost");
    EXPECT_FALSE(e.attachments().showCameraSheet());
    EXPECT_EQ(e.toasts, QStringList{"Camera unavailable"});
}

// Storage refuses a shot: said so, and the camera stays up for the next one.
TEST(CanvasAttachments, ARefusedShotKeepsTheCameraUp) {
    Editor e;
    e.attachments().openCameraIfAvailable();
    e.attachments().startCamera(nullptr);
    {
        // Another holder of the write lock makes the store refuse the shot. The inner block ends
        // the lock before the second attempt; without it that attempt would be refused too.
        HeldWriteLock lock(*e.store);
        e.attachments().takePhoto();
        e.f.camera->deliverShot();
    }
    EXPECT_TRUE(e.attachments().showCameraSheet());
    EXPECT_TRUE(e.f.camera->running);
    EXPECT_EQ(e.toasts, QStringList{"Failed to attach file"});
    EXPECT_TRUE(e.insertedTokens().isEmpty());

    // The camera is neither reopened nor started again: the retry uses the session that outlived
    // the refusal. One stored file at the end shows that the refused shot left no row behind.
    e.attachments().takePhoto();
    e.f.camera->deliverShot();
    EXPECT_FALSE(e.attachments().showCameraSheet());
    EXPECT_EQ(e.stored().size(), 1u);
    EXPECT_EQ(e.insertedTokens().size(), 1);
}

TEST(CanvasAttachments, PastedBytesBecomeAnAttachmentWithItsToken) {
    Editor e;
    // The caller supplies the bytes, the full name and the type; no stamp is added here. The
    // attachment comes back to the caller, and the token is asked for through the same pending
    // action as for picked files.
    const auto attachment = e.attachments().attachDataAndInsertInline("png", "Paste_20261214_093005.png", "image/png");
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->mimeType, "image/png");
    EXPECT_EQ(e.insertedTokens().size(), 1);
    EXPECT_EQ(e.toasts, QStringList{"Attached: Paste_20261214_093005.png"});
    // Its token is on its way: the strip never shows it.
    EXPECT_TRUE(e.vm->unembeddedAttachments().empty());
    // The spy starts after the attach, so it counts only what setting the body causes. The signal
    // comes once even though the strip is empty before and after.
    QSignalSpy strip(e.vm.get(), &BlankCanvasViewModel::unembeddedAttachmentsChanged);
    e.vm->setBodyText(QStringLiteral("[[file:%1|Paste_20261214_093005.png]] ").arg(QString::fromStdString(attachment->id)));
    EXPECT_EQ(strip.count(), 1);
    EXPECT_TRUE(e.vm->unembeddedAttachments().empty());

    // A failed store gives no token; the store has toasted.
    Editor failing;
    // The trigger makes SQLite abort every insert into attachments, so the failure comes from the
    // database itself. It lasts as long as this Editor's database, unlike a held lock.
    failing.store->db().execScript("CREATE TRIGGER no_files BEFORE INSERT ON attachments BEGIN "
                                   "SELECT RAISE(ABORT, 'no files'); END;");
    EXPECT_FALSE(failing.attachments().attachDataAndInsertInline("x", "x.png", "image/png"));
    EXPECT_FALSE(failing.vm->pendingEditorAction());
    EXPECT_EQ(failing.toasts, QStringList{"Failed to attach file"});
}

// The counterpart of attaching: the file is made from a name alone, and the toast says "Created",
// not "Attached". Its id must be known as the body's at once, as with the other ways in.
TEST(CanvasAttachments, ATypedFileNameBecomesABlankFile) {
    Editor e;
    const auto created = e.attachments().onCreateInlineFile("notes.md");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->fileName, "notes.md");
    EXPECT_TRUE(e.vm->lastInlineFileIds().contains(created->id));
    EXPECT_EQ(e.vm->item().attachments.size(), 1u);
    EXPECT_EQ(e.toasts, QStringList{"Created: notes.md"});

    // The body already holds the typed name. When the file can't be made, that text must stay as
    // it is and no id may be remembered, or the view model would count a file that doesn't exist.
    Editor failing("notes.md");
    failing.store->db().execScript("CREATE TRIGGER no_files BEFORE INSERT ON attachments BEGIN "
                                   "SELECT RAISE(ABORT, 'no files'); END;");
    EXPECT_FALSE(failing.attachments().onCreateInlineFile("notes.md"));
    EXPECT_TRUE(failing.vm->lastInlineFileIds().empty());
    EXPECT_EQ(failing.vm->bodyText(), "notes.md");
    EXPECT_FALSE(failing.toasts.contains("Created: notes.md"));
}

TEST(CanvasAttachments, OpeningFetchesShowsAndChecksOnClose) {
    Editor e;
    e.attachments().handleImportedFiles({e.file("notes.txt", "first")});
    const Attachment attachment = e.stored().front();
    e.toasts.clear();
    // Watching starts here, after the import. The failed fetch below gives two changes: the id is
    // set when the fetch begins and cleared when it ends, so the loading mark can't stay on after
    // a failure.
    QSignalSpy loading(&e.attachments(), &CanvasAttachmentController::loadingAttachmentIdChanged);

    // Nothing to fetch from the host: a toast, no preview.
    e.attachments().openAttachmentById(QString::fromStdString(attachment.id));
    EXPECT_EQ(e.attachments().loadingAttachmentId(), QString::fromStdString(attachment.id));
    e.backend->finishFetch(std::nullopt);
    e.drain();
    EXPECT_TRUE(e.attachments().loadingAttachmentId().isEmpty());
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(e.attachments().preview()->presented());
    EXPECT_EQ(e.toasts, QStringList{"File unavailable (check Host)"});

    // Two opens: the later to finish decides.
    const QString path = QString::fromStdString(attachment.localCachePath);
    e.attachments().openAttachmentById(QString::fromStdString(attachment.id));
    e.attachments().openAttachmentById(QString::fromStdString(attachment.id));
    // Both fetches are answered before any event runs, so the results arrive one after the other.
    // The preview must end on the second path and not on older.txt.
    e.backend->finishFetch(e.file("older.txt").toLocalFile());
    e.backend->finishFetch(path);
    e.drain();
    ASSERT_TRUE(e.attachments().preview()->presented());
    EXPECT_EQ(e.attachments().preview()->quickPreviewURL(), QUrl::fromLocalFile(path));
    EXPECT_EQ(e.attachments().preview()->previewTitle(), "notes.txt");

    // Edited while shown: closing marks it changed once and re-reads the item.
    QFile edited(path);
    // The edit goes to the cached file that the preview shows. It is closed before the preview is,
    // so the added bytes are on disk when the close looks for changes.
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Append));
    edited.write(" and more");
    edited.close();
    // The title is changed through the repository, behind the view model. Seeing it there
    // afterwards proves that closing read the item again. The second close finds nothing presented
    // and must not toast again.
    e.store->repo().updateItem(e.item.id, ItemPatch{.title = "Renamed elsewhere"});
    e.toasts.clear();
    e.attachments().closePreview();
    e.attachments().closePreview();
    EXPECT_FALSE(e.attachments().preview()->presented());
    EXPECT_EQ(e.toasts, QStringList{"Synced changes: notes.txt"});
    EXPECT_EQ(e.vm->item().title, "Renamed elsewhere");
}

TEST(CanvasAttachments, OpeningWhatIsNotThereDoesNothingVisible) {
    Editor e;
    // On the item: not here. In the repository: an attachment of another item still opens.
    const Item other = e.store->repo().createItem("Lain", "Lain", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    // The file belongs to another item, so the open item's own list can't supply it and the lookup
    // has to go on to the repository. An id found in neither place must not start a fetch or leave
    // a loading mark.
    const auto elsewhere = e.store->addAttachment(QString::fromStdString(other.id), "x.txt", "x", "text/plain");
    ASSERT_TRUE(elsewhere);
    e.toasts.clear();

    e.attachments().openAttachmentById("no-such-attachment");
    EXPECT_TRUE(e.backend->fetches.empty());
    EXPECT_TRUE(e.attachments().loadingAttachmentId().isEmpty());

    e.attachments().openAttachmentById(QString::fromStdString(elsewhere->id));
    ASSERT_EQ(e.backend->fetches.size(), 1u);

    // The editor is gone before the copy arrives: nothing is shown or said.
    e.vm.reset();
    // The answer comes when the controller that asked for it has been destroyed. The result must
    // be dropped without touching the controller or raising a toast.
    e.backend->finishFetch(QString::fromStdString(elsewhere->localCachePath));
    e.drain();
    EXPECT_TRUE(e.toasts.isEmpty());
}

TEST(CanvasAttachments, DeletingAStripChipLeavesTheBody) {
    // The token names an id with no stored attachment, so the strip holds loose.pdf alone. It also
    // gives the body something to lose: deleting the chip must leave both the shown and the stored
    // text exactly as they were.
    Editor e("Catatan [[file:kept|kept.txt]]");
    const auto a = e.store->addAttachment(QString::fromStdString(e.item.id), "loose.pdf", "pdf", "application/pdf");
    ASSERT_TRUE(a);
    e.vm->rereadItem();
    ASSERT_EQ(e.vm->unembeddedAttachments().size(), 1u);
    QSignalSpy strip(e.vm.get(), &BlankCanvasViewModel::unembeddedAttachmentsChanged);

    e.attachments().deleteStripAttachment(QString::fromStdString(a->id));
    EXPECT_TRUE(e.vm->unembeddedAttachments().empty());
    EXPECT_GE(strip.count(), 1);
    EXPECT_EQ(e.vm->bodyText(), "Catatan [[file:kept|kept.txt]]");
    EXPECT_EQ(e.store->repo().getItem(e.item.id)->bodyMd, "Catatan [[file:kept|kept.txt]]");
    EXPECT_FALSE(e.store->repo().getAttachment(a->id));
}

TEST(CanvasAttachments, PickedPhotosNeverFlashInTheStrip) {
    Editor e;
    // A file without a token keeps the strip at one row throughout. An empty strip would show
    // less: here an extra row, a lost row or a reset would each be noticed.
    const auto loose = e.store->addAttachment(QString::fromStdString(e.item.id), "loose.pdf", "pdf", "application/pdf");
    ASSERT_TRUE(loose);
    e.vm->rereadItem();
    CanvasAttachmentStripModel& strip = *e.vm->unembeddedAttachmentsModel();
    // The tester checks the model's signals against its contents as they happen, and in Fatal mode
    // it aborts on the first mismatch.
    QAbstractItemModelTester tester(&strip, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(strip.count(), 1);
    QSignalSpy resets(&strip, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&strip, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&strip, &QAbstractItemModel::rowsRemoved);

    QList<QUrl> photos;
    for (int i = 1; i <= 5; ++i) photos << e.file(QStringLiteral("%1.jpg").arg(i));
    e.attachments().handlePickedPhotos(photos);
    e.drain();
    ASSERT_EQ(e.insertedTokens().size(), 5);
    // The editor puts the tokens in.
    QString body;
    for (const InlineFileInsertion& file : e.insertedTokens())
        body += QStringLiteral("[[file:%1|%2]] ").arg(file.attachmentId, file.fileName);
    e.vm->setBodyText(body);

    // The three counts cover the whole way from pick to finished body. Checking only the end would
    // miss five rows that were inserted and then removed again once their tokens arrived.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    ASSERT_EQ(strip.count(), 1);
    EXPECT_EQ(strip.get(0).value("id").toString(), QString::fromStdString(loose->id));
}

TEST(CanvasAttachmentStripModel, ChangesRowByRowIntoTheNewList) {
    const auto file = [](const char* id, const char* name = "f.txt") {
        Attachment a;
        a.id = id;
        a.fileName = name;
        return a;
    };
    struct Case {
        const char* name;
        std::vector<Attachment> from, to;
    } cases[] = {
        {"first rows", {}, {file("a"), file("b")}},
        {"one removed from the middle", {file("a"), file("b"), file("c")}, {file("a"), file("c")}},
        {"inserted between and after", {file("a"), file("c")}, {file("a"), file("b"), file("c"), file("d")}},
        {"moved to the front", {file("a"), file("b"), file("c")}, {file("c"), file("a"), file("b")}},
        {"a renamed row", {file("a"), file("b")}, {file("a"), file("b", "b2.txt")}},
        {"all replaced", {file("a"), file("b")}, {file("x")}},
        {"emptied", {file("a"), file("b")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasAttachmentStripModel strip;
        // The starting list is set before the tester and the spies exist, so only the change to
        // the second list is counted.
        strip.setAttachments(c.from);
        QAbstractItemModelTester tester(&strip, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(&strip, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&strip, &RecordListModel::countChanged);
        strip.setAttachments(c.to);
        EXPECT_EQ(resets.count(), 0);
        // The count is announced once for a change, not once per row: going from 2 rows to 4 gives
        // one signal, and so does 2 to 1. A move or a rename keeps the size and gives none.
        EXPECT_EQ(counts.count(), c.from.size() == c.to.size() ? 0 : 1);
        ASSERT_EQ(strip.count(), int(c.to.size()));
        for (int row = 0; row < strip.count(); ++row) {
            EXPECT_EQ(strip.get(row).value("id").toString().toStdString(), c.to[row].id);
            EXPECT_EQ(strip.get(row).value("fileName").toString().toStdString(), c.to[row].fileName);
        }
    }
}

namespace {

// One note open in the editor as the screen wires it: its body's document, the input rules and
// the view model, the body flowing into the view model as the editor publishes it.
struct OpenNote {
    // The order of the members matters on teardown: the view model goes first, then the input
    // rules, then the view, and the document last, so the view never outlives the document
    // attached to it.
    QTextDocument document;
    RichCanvasTextView view;
    CanvasInputController input;
    std::unique_ptr<BlankCanvasViewModel> vm;

    OpenNote(AppStore& store, const std::string& itemId) {
        vm = std::make_unique<BlankCanvasViewModel>(store, store.repo().getItem(itemId).value());
        view.setStore(&store);
        view.attach(&document);
        view.setFocused(true);
        input.setEditor(&view);
        vm->attachEditor(&view);
        view.loadMarkdown(vm->bodyText());
        // Connected after the body is loaded, so loading can't come back to the view model as an
        // edit by the user. With the view model as context, the connection ends when it is
        // destroyed.
        QObject::connect(&view, &RichCanvasTextView::markdownEdited, vm.get(), &BlankCanvasViewModel::setBodyText);
    }
    // A file token takes up one object replacement character, U+FFFC, in the document's text. This
    // finds the first one and gives -1 if there is none, so selectToken() needs a body that has a
    // token.
    int tokenAt() const { return document.toPlainText().indexOf(QChar(0xFFFC)); }
    void selectToken() { view.setSelection(tokenAt(), tokenAt() + 1); }
    void caretAtEnd() {
        // characterCount() includes the closing paragraph separator, so the last caret position is
        // one less. For "Lihat " it is 7, and the caret goes to 6.
        const int end = document.characterCount() - 1;
        view.setSelection(end, end);
    }
};

} // namespace

// Copy and paste keeps both files, cut and paste moves it; removing a pasted token deletes only the
// receiving note's own copy. Every file token left names a live file of its own note, with the
// bytes in the cache, and no file still named is ever deleted towards the Host PC.
TEST(CanvasAttachments, APastedFileTokenNamesACopyOfItsOwn) {
    // The token counts are what each stored note must hold at the end. Cutting moves the one token
    // from B to A, while copying leaves B's in place whatever happens to the pasted one.
    struct Case {
        const char* name;
        bool cut;
        bool removeAgain;
        bool closeSourceFirst;
        int tokensInB, tokensInA;
    } cases[] = {
        {"copy, paste", false, false, true, 1, 1},
        {"copy, paste, remove again", false, true, true, 1, 0},
        {"cut, paste after closing the source", true, false, true, 0, 1},
        {"cut, paste while the source is open", true, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        auto backend = std::make_shared<FakeSyncBackend>();
        f.syncBackend = backend;
        f.setNow(shotTime);
        AppStore& store = f.store();
        const Item b = store.repo().createItem("Nota B", "Nota B", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
        const auto plan = store.addAttachment(QString::fromStdString(b.id), "denah.pdf", "%PDF denah", "application/pdf");
        ASSERT_TRUE(plan);
        // The body can only be written now, as its token needs the id that storing the file has
        // just given.
        store.repo().updateItem(b.id, ItemPatch{.bodyMd = "Denah [[file:" + plan->id + "|denah.pdf]]"});
        const Item a = store.repo().createItem("Nota A", "Nota A", ItemKind::note, ItemStatus::todo,
                                               ItemPriority::normal, "Lihat ");

        auto source = std::make_unique<OpenNote>(store, b.id);
        source->selectToken();
        if (c.cut) source->input.cut();
        else source->input.copy();
        // Leaving the source before the paste is the harder order for a cut: B no longer names the
        // file when it is left, yet the paste must still yield a full copy of its bytes. The last
        // case leaves B after A instead.
        if (c.closeSourceFirst) {
            source->vm->disappear();
            source.reset();
        }
        {
            OpenNote target(store, a.id);
            target.caretAtEnd();
            target.input.paste();
            // The token lands right after the six characters of "Lihat ", at position 6.
            ASSERT_EQ(target.tokenAt(), 6);
            if (c.removeAgain) {
                ASSERT_TRUE(target.view.removeTokenAt(target.tokenAt()));
            }
            target.vm->disappear();
        }
        if (source) source->vm->disappear();

        // An outbox entry for an attachment with deleted_at in its payload counts as a deletion
        // sent to the host. It is read once both notes have been left, as leaving is when a file
        // without a token goes.
        std::set<std::string> deleted;
        for (const OutboxEntry& entry : store.repo().fetchOutboxBatch(-1))
            if (entry.tableName == "attachments" && entry.payload.contains("deleted_at")) deleted.insert(entry.recordId);
        std::set<std::string> named;
        for (const Item& note : {b, a}) {
            const Item stored = store.repo().getItem(note.id).value();
            const auto ids = BlankCanvasViewModel::extractInlineFileIds(stored.bodyMd);
            EXPECT_EQ(int(ids.size()), note.id == b.id ? c.tokensInB : c.tokensInA) << stored.bodyMd;
            for (const std::string& id : ids) {
                named.insert(id);
                const auto file = store.repo().getAttachment(id);
                ASSERT_TRUE(file) << note.title;
                // The owner is what tells a copy from a shared reference: a pasted token still
                // carrying B's id would find a file here, but one of the wrong note.
                EXPECT_EQ(file->itemId, note.id);
                EXPECT_EQ(file->fileName, "denah.pdf");
                EXPECT_EQ(file->mimeType, "application/pdf");
                EXPECT_FALSE(deleted.contains(id)) << note.title;
                QFile cached(QString::fromStdString(file->localCachePath));
                ASSERT_TRUE(cached.open(QIODevice::ReadOnly)) << note.title;
                EXPECT_EQ(cached.readAll(), "%PDF denah");
            }
        }
        // The receiving note opens its file from its own attachments.
        if (c.tokensInA == 1) {
            OpenNote reopened(store, a.id);
            const std::string id = *BlankCanvasViewModel::extractInlineFileIds(reopened.vm->item().bodyMd).begin();
            reopened.vm->attachments()->openAttachmentById(QString::fromStdString(id));
            ASSERT_EQ(backend->fetches.size(), 1u);
            // The fetch must ask for the copy's id under note A. Asking for the original would
            // fail once a cut had deleted it.
            EXPECT_EQ(backend->fetches[0].attachment.id, id);
            EXPECT_EQ(backend->fetches[0].attachment.itemId, a.id);
        }
        // Nothing else was deleted: the copy removed again, or the cut original.
        for (const std::string& id : deleted) EXPECT_FALSE(named.contains(id));
        // A plain copy deletes nothing. Removing the paste deletes A's copy, and a cut deletes B's
        // original, so each of those gives exactly one.
        EXPECT_EQ(deleted.size(), std::size_t(c.removeAgain || c.cut ? 1 : 0));
    }
}

