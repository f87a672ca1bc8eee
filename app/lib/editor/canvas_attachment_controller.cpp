/*
 * Gets files into the canvas item and opens them again. Files come from imports, picked photos,
 * the camera, pasted data, typed file names and pasted tokens; each is stored through the AppStore
 * first, then its id is remembered with the canvas view model and the item is reread. Imports,
 * photos, shots and pasted data end in insertAttachmentsInline, which hands the editor one action
 * with the tokens, while the two editor hooks return the attachment and leave the token to the
 * editor. The store can be null and the canvas not loaded, so the entry points check before they
 * act.
 */
#include "editor/canvas_attachment_controller.h"

#include "editor/blank_canvas_view_model.h"
#include "editor/body/attachment_stamp.h"
#include "editor/body/canvas_editor_action.h"
#include "editor/body/inline_file_insertion.h"
#include "editor/body/rich_canvas_text_view.h"
#include "platform/camera_service.h"
#include "store/app_store.h"
#include "store/attachment_actions.h"
#include "store/conversions.h"
#include "store/future_watch.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QVideoSink>
#include <memory>

namespace quillet::app {

namespace {

// One pick of the photos picker, imported a file per turn of the event loop. It lives on the
// store, not the editor: closing the editor drops only the tokens.
struct PhotoBatch {
    QPointer<AppStore> store;
    QPointer<CanvasAttachmentController> controller;
    QString itemId;
    QString stamp;
    QList<QUrl> urls;
    // Index of the next url to import; once it reaches urls.size() the batch is finished.
    qsizetype next = 0;
    // Successful imports in the order of the pick; a photo that failed is simply absent.
    std::vector<Attachment> kept;
};

// Extension and type of a picked file by its name; a type the system does not know is a JPEG.
std::pair<QString, QString> photoType(const QUrl& url) {
    // MatchExtension decides by the name alone, so the file's content is not read here.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return {QStringLiteral("jpg"), QStringLiteral("image/jpeg")};
    // The suffix belongs to the type, not to the picked file, so the stored name's extension can
    // differ from the one on disk.
    const QString suffix = type.preferredSuffix();
    return {suffix.isEmpty() ? QStringLiteral("jpg") : suffix, type.name()};
}

// Handles one url per call and queues itself for the next, so other events get their turn between
// files. With two urls it runs three times: next goes 0 to 1, then 1 to 2, and the third call
// finds 2 >= 2 and inserts the tokens.
void importNextPhoto(const std::shared_ptr<PhotoBatch>& batch) {
    // With the store gone there is nowhere to put the rest, so the batch ends without tokens.
    if (!batch->store) return;
    if (batch->next >= batch->urls.size()) {
        // The tokens go in together after the last file, and not at all when every import failed.
        if (batch->controller && !batch->kept.empty()) batch->controller->insertAttachmentsInline(batch->kept);
        return;
    }
    // The index moves on before the import, so a photo that fails is logged and passed over, not
    // tried again.
    const qsizetype position = batch->next++;
    const QUrl& url = batch->urls[position];
    const auto [ext, mime] = photoType(url);
    // Photos of one batch share the stamp, so the position keeps their names apart: three picks
    // give Photo_<stamp>_1, _2 and _3, a single pick just Photo_<stamp>. If the second fails, the
    // third still gets _3.
    const QString suffix = batch->urls.size() == 1 ? QString() : QStringLiteral("_%1").arg(position + 1);
    const QString name = QStringLiteral("Photo_") + batch->stamp + suffix + QLatin1Char('.') + ext;
    AppStore& store = *batch->store;
    const auto readFailed = [&store](const QString& error) {
        store.services().console->error(QStringLiteral("photosPicker"), error);
    };
    if (url.isLocalFile()) {
        if (auto attachment = AttachmentActions(store).importFile(batch->itemId, url.toLocalFile(), name, mime,
                                                                  readFailed))
            batch->kept.push_back(std::move(*attachment));
    } else {
        readFailed(url.toString() + QStringLiteral(": not a local file"));
    }
    // The lambda's shared pointer keeps the batch alive until the next turn. The store is the
    // receiver, so Qt drops the call if the store is destroyed first.
    QMetaObject::invokeMethod(batch->store, [batch] { importNextPhoto(batch); }, Qt::QueuedConnection);
}

} // namespace

CanvasAttachmentController::CanvasAttachmentController(BlankCanvasViewModel& canvas)
    : QObject(&canvas), canvas_(canvas) {}

CanvasAttachmentController::~CanvasAttachmentController() {
    if (camera_) {
        // Disconnecting before stop() keeps a late shot or error from reaching an object that is
        // being destroyed.
        disconnect(camera_.get(), nullptr, this, nullptr);
        camera_->stop();
    }
}

AppStore* CanvasAttachmentController::store() const { return canvas_.store(); }

void CanvasAttachmentController::toast(const QString& message) const {
    if (AppStore* s = store()) s->showToast(message, std::nullopt, false, std::nullopt);
}

void CanvasAttachmentController::setShowAttachSourceDialog(bool show) {
    if (showAttachSourceDialog_ == show) return;
    showAttachSourceDialog_ = show;
    emit showAttachSourceDialogChanged();
}

void CanvasAttachmentController::setShowFileImporter(bool show) {
    if (showFileImporter_ == show) return;
    showFileImporter_ = show;
    emit showFileImporterChanged();
}

void CanvasAttachmentController::setShowPhotosPicker(bool show) {
    if (showPhotosPicker_ == show) return;
    showPhotosPicker_ = show;
    emit showPhotosPickerChanged();
}

void CanvasAttachmentController::setShowCameraSheet(bool show) {
    if (showCameraSheet_ == show) return;
    showCameraSheet_ = show;
    emit showCameraSheetChanged();
}

// An empty id means that no attachment is being fetched.
void CanvasAttachmentController::setLoadingAttachmentId(const QString& id) {
    if (loadingAttachmentId_ == id) return;
    loadingAttachmentId_ = id;
    emit loadingAttachmentIdChanged();
}

// ---- Opening -------------------------------------------------------------------------------------

void CanvasAttachmentController::openAttachmentById(const QString& id) {
    AppStore* s = store();
    if (!s || !canvas_.loaded()) return;
    const std::string wanted = id.toStdString();
    // The item's own list is searched first; the repository is asked only for an id that is not in
    // it. An id unknown to both, or a failed read, opens nothing.
    for (const Attachment& attachment : canvas_.item().attachments)
        if (attachment.id == wanted) return openAttachment(attachment);
    std::optional<Attachment> stored;
    try {
        stored = s->repo().getAttachment(wanted);
    } catch (const std::exception&) {
        return;
    }
    if (stored) openAttachment(*stored);
}

void CanvasAttachmentController::openAttachment(const Attachment& attachment) {
    AppStore* s = store();
    if (!s) return;
    preview_.setStore(s);
    setLoadingAttachmentId(qs(attachment.id));
    // The fetch finishes later, so the callback holds its own copy of the attachment and does not
    // rely on the caller's reference.
    FutureWatch::whenFinished(s->fetchAttachmentForPreview(attachment), this,
                              [this, attachment](const QFuture<std::optional<QString>>& done) {
                                  setLoadingAttachmentId(QString());
                                  // Joins two kinds of failure: no result from the future and a
                                  // result without a path both end up as an empty optional, which
                                  // leads to the toast.
                                  const auto path = FutureWatch::resultOf(done).value_or(std::nullopt);
                                  if (!path || path->isEmpty()) {
                                      toast(QStringLiteral("File unavailable (check Host)"));
                                      return;
                                  }
                                  preview_.present(QUrl::fromLocalFile(*path), attachment);
                              });
}

void CanvasAttachmentController::closePreview() {
    if (!preview_.presented()) return;
    if (preview_.close()) canvas_.rereadItem();
}

// ---- Storing -------------------------------------------------------------------------------------

std::optional<Attachment> CanvasAttachmentController::attachDataAndInsertInline(const QByteArray& data,
                                                                               const QString& fileName,
                                                                               const QString& mimeType) {
    // An empty return has two causes, no loaded item or a refusal by the store; cameraCaptured
    // tells them apart by asking loaded() afterwards.
    AppStore* s = store();
    if (!s || !canvas_.loaded()) return std::nullopt;
    auto attachment = s->addAttachment(qs(canvas_.item().id), fileName, data, mimeType);
    if (attachment) insertAttachmentsInline({*attachment});
    return attachment;
}

void CanvasAttachmentController::insertAttachmentsInline(const std::vector<Attachment>& attachments) {
    if (attachments.empty() || !canvas_.loaded()) return;
    for (const Attachment& attachment : attachments) canvas_.rememberInlineFileId(attachment.id);
    canvas_.rereadItem();
    QList<InlineFileInsertion> files;
    for (const Attachment& attachment : attachments)
        files << InlineFileInsertion{qs(attachment.id), qs(attachment.fileName)};
    // One action carries all the files, so the editor inserts them as a single undo step.
    canvas_.setPendingEditorAction(CanvasEditorAction::insertFileTokens(files));
    toast(attachments.size() == 1 ? QStringLiteral("Attached: ") + qs(attachments.front().fileName)
                                  : QStringLiteral("Attached %1 files").arg(attachments.size()));
}

void CanvasAttachmentController::handleImportedFiles(const QList<QUrl>& urls) {
    AppStore* s = store();
    if (!s || !canvas_.loaded()) return;
    const QString itemId = qs(canvas_.item().id);
    std::vector<Attachment> stored;
    // A file that cannot be imported is left out and the others still go in; if none is left,
    // insertAttachmentsInline does nothing and shows no toast.
    for (const QUrl& url : urls)
        if (auto attachment = s->importAttachment(itemId, url)) stored.push_back(std::move(*attachment));
    insertAttachmentsInline(stored);
}

void CanvasAttachmentController::handleFileImporterError(const QString& error) {
    AppStore* s = store();
    if (!s) return;
    s->services().console->error(QStringLiteral("fileImporter"), error);
    toast(QStringLiteral("Failed to pick file"));
}

void CanvasAttachmentController::handlePickedPhotos(const QList<QUrl>& urls) {
    AppStore* s = store();
    if (urls.isEmpty() || !s || !canvas_.loaded()) return;
    auto batch = std::make_shared<PhotoBatch>();
    batch->store = s;
    batch->controller = this;
    batch->itemId = qs(canvas_.item().id);
    // Taken once for the whole batch, so the names agree even when the imports run over several
    // seconds.
    batch->stamp = attachmentStamp(s->services().clock);
    // Urls beyond maxPickedPhotos are dropped without a message.
    batch->urls = urls.mid(0, maxPickedPhotos);
    QMetaObject::invokeMethod(s, [batch] { importNextPhoto(batch); }, Qt::QueuedConnection);
}

// Serves the editor's hook for a typed file name. It sets no editor action, since the editor
// receives the attachment as the return value.
std::optional<Attachment> CanvasAttachmentController::onCreateInlineFile(const QString& fileName) {
    AppStore* s = store();
    if (!s || !canvas_.loaded()) return std::nullopt;
    auto attachment = s->createBlankFileAttachment(qs(canvas_.item().id), fileName);
    if (!attachment) return std::nullopt;
    canvas_.rememberInlineFileId(attachment->id);
    canvas_.rereadItem();
    toast(QStringLiteral("Created: ") + qs(attachment->fileName));
    return attachment;
}

// An empty return makes the editor keep the pasted token as it is. That covers a file already
// living in this item, an id the repository does not know, a failed read and a failed copy.
std::optional<Attachment> CanvasAttachmentController::copyPastedFile(const std::string& attachmentId) {
    AppStore* s = store();
    if (!s || !canvas_.loaded() || canvas_.deleted()) return std::nullopt;
    const std::string& itemId = canvas_.item().id;
    std::optional<Attachment> source;
    try {
        if (const auto live = s->repo().getAttachment(attachmentId); live && live->itemId == itemId)
            return std::nullopt;
        // Deleted records count as a source too, so a token can still be pasted after its
        // attachment was deleted.
        source = s->repo().getAttachmentIncludingDeleted(attachmentId);
    } catch (const std::exception& error) {
        s->services().console->error(QStringLiteral("copyAttachment"), QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    if (!source) return std::nullopt;
    auto copy = AttachmentActions(*s).copyAttachment(*source, qs(itemId));
    if (!copy) return std::nullopt;
    canvas_.rememberInlineFileId(copy->id);
    canvas_.rereadItem();
    return copy;
}

// ---- Strip ---------------------------------------------------------------------------------------

void CanvasAttachmentController::deleteStripAttachment(const QString& id) {
    AppStore* s = store();
    if (!s) return;
    s->deleteAttachment(id);
    // Reread only after the delete, as an earlier read would still list the attachment.
    canvas_.rereadItem();
}

// ---- Camera --------------------------------------------------------------------------------------

void CanvasAttachmentController::openCameraIfAvailable() {
    AppStore* s = store();
    if (!s) return;
    const auto& camera = s->services().camera;
    if (!camera || !camera->isAvailable()) {
        toast(QStringLiteral("Camera unavailable"));
        return;
    }
    // Only shows the sheet; the device starts in startCamera, which refuses to run while the sheet
    // is hidden.
    setShowCameraSheet(true);
}

void CanvasAttachmentController::startCamera(QObject* preview) {
    AppStore* s = store();
    if (!s || !showCameraSheet_ || !s->services().camera) return;
    // Drops the connections of an earlier start, which would otherwise deliver each shot twice.
    if (camera_) disconnect(camera_.get(), nullptr, this, nullptr);
    camera_ = s->services().camera;
    connect(camera_.get(), &CameraService::captured, this, &CanvasAttachmentController::cameraCaptured);
    connect(camera_.get(), &CameraService::errorOccurred, this, [this](const QString& message) {
        if (AppStore* st = store()) st->services().console->error(QStringLiteral("camera"), message);
        closeCamera();
        toast(QStringLiteral("Camera unavailable"));
    });
    // The cast gives null when the preview object is not a QVideoSink, and start() is then called
    // with null.
    camera_->start(qobject_cast<QVideoSink*>(preview));
}

void CanvasAttachmentController::takePhoto() {
    if (camera_) camera_->capture();
}

void CanvasAttachmentController::cancelCamera() { closeCamera(); }

// Can be called repeatedly: without a camera it only makes sure the sheet is hidden. The signals
// are cut before stop(), so stopping cannot lead back into the handlers.
void CanvasAttachmentController::closeCamera() {
    if (camera_) {
        disconnect(camera_.get(), nullptr, this, nullptr);
        camera_->stop();
        camera_.reset();
    }
    setShowCameraSheet(false);
}

// A null image or a failed JPEG encoding attaches nothing and closes the sheet. Only a refusal by
// the store with the item still loaded keeps the camera running.
void CanvasAttachmentController::cameraCaptured(const QImage& image) {
    AppStore* s = store();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The shot goes in before the sheet closes, so its token and toast come as it closes.
    if (s && !image.isNull() && buffer.open(QIODevice::WriteOnly) &&
        image.save(&buffer, "JPEG", cameraJpegQuality)) {
        const QString name =
            QStringLiteral("Camera_") + attachmentStamp(s->services().clock) + QStringLiteral(".jpg");
        // Storage refused it (toasted): the camera stays up for another shot.
        if (!attachDataAndInsertInline(jpeg, name, QStringLiteral("image/jpeg")) && canvas_.loaded()) return;
    }
    closeCamera();
}

// ---- The editor ----------------------------------------------------------------------------------

void CanvasAttachmentController::attachEditor(RichCanvasTextView* editor) {
    if (!editor) return;
    // The hooks are plain std::function members that Qt does not disconnect, so the editor may
    // call them after this controller is gone. The QPointer is null by then and the hook returns
    // nothing.
    QPointer<CanvasAttachmentController> self(this);
    editor->onCreateInlineFile = [self](const QString& fileName) -> std::optional<Attachment> {
        return self ? self->onCreateInlineFile(fileName) : std::nullopt;
    };
    editor->onPasteFileToken = [self](const CanvasToken::File& file) -> std::optional<Attachment> {
        return self ? self->copyPastedFile(file.attachmentId) : std::nullopt;
    };
    connect(editor, &RichCanvasTextView::tapAttachment, this, &CanvasAttachmentController::openAttachmentById,
            Qt::UniqueConnection);
    // Opens the choice of source, not the file importer itself.
    connect(editor, &RichCanvasTextView::requestFilePicker, this,
            [this] { setShowAttachSourceDialog(true); });
    connect(editor, &RichCanvasTextView::pasteFile, this,
            [this](const QByteArray& data, const QString& fileName, const QString& mimeType) {
                attachDataAndInsertInline(data, fileName, mimeType);
            });
}

} // namespace quillet::app
