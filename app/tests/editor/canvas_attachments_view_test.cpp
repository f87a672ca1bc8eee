// The editor's attachment and date presentations opened from the home screen, offscreen: the
// "Attach File" dialog, the camera sheet over the fake camera, the date sheet of a task and of a
// note, the strip with its menu, and the preview of an opened chip. Clicks go through QTest; any
// QML warning fails; every state is written as a picture.
#include "editor/blank_canvas_view_model.h"
#include "support/canvas_editor_fixture.h"
#include "support/fake_sync_backend.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// 2026-12-14 09:30:05 in Jakarta.
constexpr Instant shotTime = 1797215405;

class CanvasAttachmentsViewTest : public CanvasEditorFixture {
protected:
    CanvasAttachmentsViewTest() : CanvasEditorFixture(QStringLiteral("canvas_attach_")) {}
    void SetUp() override {
        f.syncBackend = backend;
        f.setNow(shotTime);
    }
    void open(const Item& item) {
        ASSERT_NO_FATAL_FAILURE(openItem(item));
        ASSERT_TRUE(isOpen("canvasCover"));
        harness->find("canvasAttachmentPresentations")->setProperty("animated", false);
        vm = qobject_cast<BlankCanvasViewModel*>(harness->find("canvasViewModel"));
        ASSERT_TRUE(vm);
    }
    void settle() override {
        for (int i = 0; i < 6; ++i) deliverPostedEvents();
        window->grabWindow();
        for (int i = 0; i < 2; ++i) deliverPostedEvents();
    }
    QString toast() { return f.store().toast() ? f.store().toast()->message : QString(); }
    Item task(const std::string& body = "Kirim laporan", std::optional<std::string> day = "2026-12-14",
              ItemKind kind = ItemKind::task) {
        return f.store().repo().createItem("Laporan kuartal", "Laporan kuartal", kind, ItemStatus::todo,
                                           ItemPriority::normal, body, day);
    }

    std::shared_ptr<FakeSyncBackend> backend = std::make_shared<FakeSyncBackend>();
    BlankCanvasViewModel* vm = nullptr;
};

} // namespace

TEST_F(CanvasAttachmentsViewTest, AttachDialogAndCamera) {
    open(task());
    CanvasAttachmentController& attachments = *vm->attachments();

    attachments.setShowAttachSourceDialog(true);
    settle();
    ASSERT_TRUE(isOpen("attachSourceDialog"));
    screenshot("dialog");
    hover("attachPhotos");
    screenshot("dialog_hovered");

    click("attachCancel");
    EXPECT_FALSE(isOpen("attachSourceDialog"));
    EXPECT_FALSE(attachments.showAttachSourceDialog());

    // No camera: the entry stays and only toasts.
    f.camera->available = false;
    attachments.setShowAttachSourceDialog(true);
    settle();
    click("attachCamera");
    EXPECT_FALSE(isOpen("cameraCover"));
    EXPECT_EQ(toast(), "Camera unavailable");

    f.camera->available = true;
    attachments.setShowAttachSourceDialog(true);
    settle();
    click("attachCamera");
    ASSERT_TRUE(isOpen("cameraCover"));
    EXPECT_EQ(f.camera->starts, 1);
    screenshot("camera_sheet");
    click("cameraCancel");
    EXPECT_FALSE(isOpen("cameraCover"));
    EXPECT_FALSE(f.camera->running);
    EXPECT_EQ(f.camera->captures, 0);

    attachments.openCameraIfAvailable();
    settle();
    click("cameraShutter");
    EXPECT_EQ(f.camera->captures, 1);
    f.camera->deliverShot();
    settle();
    EXPECT_FALSE(isOpen("cameraCover"));
    EXPECT_EQ(toast(), "Attached: Camera_20261214_093005.jpg");
    EXPECT_TRUE(vm->bodyText().contains("|Camera_20261214_093005.jpg]]")) << vm->bodyText().toStdString();
    EXPECT_FALSE(item("canvasAttachmentStrip")->isVisible()); // placed inline, so not in the strip
    screenshot("camera_token_inserted");

    // "Files" and "Photos" raise their pickers' flags once the dialog is gone.
    attachments.setShowAttachSourceDialog(true);
    settle();
    click("attachFiles");
    EXPECT_TRUE(attachments.showFileImporter());
    EXPECT_FALSE(isOpen("attachSourceDialog"));
}

TEST_F(CanvasAttachmentsViewTest, DateSheetOfATaskAndOfANote) {
    const Item dated = task();
    open(dated);
    click("canvasDate");
    ASSERT_TRUE(isOpen("datePopoverSheet"));
    EXPECT_TRUE(item("dateClear")->isVisible());
    EXPECT_EQ(item("dateMonthTitle")->property("text").toString(), "December 2026");
    screenshot("date_sheet_task");
    hover("dateTomorrow");
    screenshot("date_sheet_task_hovered");

    click("dateDay_14"); // the selected day: nothing changes
    EXPECT_TRUE(isOpen("datePopoverSheet"));
    click("dateNextMonth");
    EXPECT_EQ(item("dateMonthTitle")->property("text").toString(), "January 2027");
    screenshot("date_sheet_next_month");
    click("dateDay_3");
    EXPECT_FALSE(isOpen("datePopoverSheet"));
    EXPECT_EQ(f.store().repo().getItem(dated.id)->targetDate, "2027-01-03");
    EXPECT_EQ(item("canvasDate")->property("text").toString(), "Sun, 3 Jan 2027");

    click("canvasDate");
    click("dateClear");
    EXPECT_FALSE(isOpen("datePopoverSheet"));
    EXPECT_EQ(f.store().repo().getItem(dated.id)->targetDate, std::nullopt);
}

TEST_F(CanvasAttachmentsViewTest, DateSheetOfANoteHasNoClear) {
    const Item note = task("Ide", std::nullopt, ItemKind::note);
    open(note);
    click("canvasDate");
    ASSERT_TRUE(isOpen("datePopoverSheet"));
    EXPECT_FALSE(item("dateClear")->isVisible());
    screenshot("date_sheet_note");
    click("dateYesterday");
    EXPECT_FALSE(isOpen("datePopoverSheet"));
    EXPECT_EQ(f.store().repo().getItem(note.id)->targetDate, "2026-12-13");
}

TEST_F(CanvasAttachmentsViewTest, StripChipsOpenAndDelete) {
    const Item item_ = task("Lihat lampiran");
    const auto pdf = f.store().addAttachment(QString::fromStdString(item_.id), "laporan-q4.pdf", "pdf", "application/pdf");
    const auto notes = f.store().addAttachment(QString::fromStdString(item_.id), "catatan.txt", "Rapat jam 9\nBahas anggaran",
                                               "text/plain");
    ASSERT_TRUE(pdf && notes);
    open(item_);
    ASSERT_TRUE(item("canvasAttachmentStrip")->isVisible());
    screenshot("strip");

    click("stripChip_laporan-q4.pdf", Qt::RightButton);
    // The menu lives in the chip's delegate, out of reach of a search by name; its entries show.
    ASSERT_TRUE(item("stripChipDelete") && item("stripChipDelete")->isVisible());
    EXPECT_TRUE(backend->fetches.empty()); // the right click opened nothing
    EXPECT_FALSE(isOpen("canvasFilePreview"));
    EXPECT_TRUE(item("stripChipOpen")->isVisible());
    screenshot("strip_menu");
    click("stripChipDelete");
    settle();
    EXPECT_FALSE(item("stripChip_laporan-q4.pdf"));
    EXPECT_EQ(vm->bodyText(), "Lihat lampiran");

    click("stripChip_catatan.txt");
    ASSERT_EQ(backend->fetches.size(), 1u);
    EXPECT_TRUE(item("canvasLoadingAttachment")->isVisible());
    screenshot("loading");
    backend->finishFetch(QString::fromStdString(notes->localCachePath));
    settle();
    EXPECT_FALSE(item("canvasLoadingAttachment")->isVisible());
    ASSERT_TRUE(isOpen("canvasFilePreview"));
    screenshot("preview");
    click("previewClose");
    EXPECT_FALSE(isOpen("canvasFilePreview"));
    EXPECT_FALSE(vm->attachments()->preview()->presented());
}

// Picked photos come in one per turn of the event loop and their tokens after them: the strip
// must neither show them meanwhile nor be reset under its view.
TEST_F(CanvasAttachmentsViewTest, AFivePhotoPickTwentyTimesKeepsTheStripQuiet) {
    const Item note = task("Foto rapat", std::nullopt, ItemKind::note);
    open(note);
    QTemporaryDir folder;
    QList<QUrl> photos;
    for (int i = 1; i <= 5; ++i) {
        QFile photo(folder.filePath(QStringLiteral("IMG_%1.jpg").arg(i)));
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("jpeg");
        photos << QUrl::fromLocalFile(photo.fileName());
    }
    QQuickItem* strip = item("canvasAttachmentStrip");
    ASSERT_TRUE(strip);
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE(run);
        bool stripShown = false;
        const auto watch = QObject::connect(strip, &QQuickItem::visibleChanged, strip,
                                            [&] { stripShown = stripShown || strip->isVisible(); });
        vm->attachments()->handlePickedPhotos(photos);
        const auto tokens = [&] { return BlankCanvasViewModel::extractInlineFileIds(vm->bodyText().toStdString()).size(); };
        for (int turn = 0; turn < 20 && tokens() < std::size_t(5 * run); ++turn) settle();
        QObject::disconnect(watch);
        EXPECT_EQ(tokens(), std::size_t(5 * run));
        EXPECT_FALSE(stripShown);
        EXPECT_FALSE(strip->isVisible());
        ASSERT_EQ(harness->warnings(), QStringList());
    }
    screenshot("five_photos_twenty_times");
}


// A file attached from the editor is an undo step of its own: Ctrl+Z takes back the typing after
// it first, then the file's token, which redo brings back. The file is deleted on leaving only when
// the body left then holds no token of it.
TEST_F(CanvasAttachmentsViewTest, UndoTakesBackTheTypingBeforeTheAttachedFile) {
    QTemporaryDir folder;
    QFile pdf(folder.filePath("notulen.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("pdf");
    pdf.close();
    const struct Case {
        const char* name;
        int undos;
        int redos;
        // The body shown then, with "@" for the file's token.
        const char* body;
    } cases[] = {
        {"the typing", 1, 0, "@ "},
        {"the typing and the file", 2, 0, ""},
        {"the file brought back", 2, 1, "@ "},
        {"everything brought back", 2, 2, "@  catatan rapat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Item note = task("", std::nullopt, ItemKind::note);
        open(note);
        vm->attachments()->handleImportedFiles({QUrl::fromLocalFile(pdf.fileName())});
        settle();
        ASSERT_EQ(vm->item().attachments.size(), 1u);
        const std::string token = "[[file:" + vm->item().attachments[0].id + "|notulen.pdf]]";
        typeText(window, " catatan");
        typeText(window, " rapat");
        settle();
        ASSERT_EQ(vm->bodyText().toStdString(), token + "  catatan rapat");

        for (int i = 0; i < c.undos; ++i) QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        for (int i = 0; i < c.redos; ++i) QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        settle();
        QString expected = QString::fromUtf8(c.body);
        expected.replace("@", QString::fromStdString(token));
        EXPECT_EQ(vm->bodyText(), expected);

        QTest::keyClick(window, Qt::Key_Escape);
        settle();
        ASSERT_FALSE(isOpen("canvasCover"));
        const Item stored = f.store().repo().getItem(note.id).value();
        EXPECT_EQ(QString::fromStdString(stored.bodyMd), expected);
        EXPECT_EQ(stored.attachments.size(), expected.contains("[[file:") ? 1u : 0u);
    }
}
