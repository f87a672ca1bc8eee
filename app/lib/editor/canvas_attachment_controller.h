#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>
#include <quillet/attachment.h>

#include "common/attachment_preview_model.h"

class QVideoSink;

namespace quillet::app {

class AppStore;
class BlankCanvasViewModel;
class CameraService;
class RichCanvasTextView;

// The editor's files: opening an attachment into the preview (and noticing edits when it closes),
// the "Attach File" choice and its three intakes (files, photos, camera), storing bytes and files
// as attachments of the item with a file token each at the caret, blank files for typed file
// names, and the strip of attachments the body does not embed. Owned by the editor's view model.
class CanvasAttachmentController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by BlankCanvasViewModel")

    // The attachment being fetched for the preview; the top bar shows a progress indicator.
    Q_PROPERTY(QString loadingAttachmentId READ loadingAttachmentId NOTIFY loadingAttachmentIdChanged)
    Q_PROPERTY(quillet::app::AttachmentPreviewModel* preview READ preview CONSTANT)
    Q_PROPERTY(bool showAttachSourceDialog READ showAttachSourceDialog WRITE setShowAttachSourceDialog NOTIFY
                   showAttachSourceDialogChanged)
    Q_PROPERTY(bool showFileImporter READ showFileImporter WRITE setShowFileImporter NOTIFY showFileImporterChanged)
    Q_PROPERTY(bool showPhotosPicker READ showPhotosPicker WRITE setShowPhotosPicker NOTIFY showPhotosPickerChanged)
    Q_PROPERTY(bool showCameraSheet READ showCameraSheet NOTIFY showCameraSheetChanged)

public:
    // The photos picker takes no more than this many of a selection.
    static constexpr int maxPickedPhotos = 5;
    static constexpr int cameraJpegQuality = 88;

    explicit CanvasAttachmentController(BlankCanvasViewModel& canvas);
    ~CanvasAttachmentController() override;

    QString loadingAttachmentId() const { return loadingAttachmentId_; }
    AttachmentPreviewModel* preview() { return &preview_; }
    bool showAttachSourceDialog() const { return showAttachSourceDialog_; }
    void setShowAttachSourceDialog(bool show);
    bool showFileImporter() const { return showFileImporter_; }
    void setShowFileImporter(bool show);
    bool showPhotosPicker() const { return showPhotosPicker_; }
    void setShowPhotosPicker(bool show);
    bool showCameraSheet() const { return showCameraSheet_; }

    // ---- Opening ----
    // The item's own attachment with that id, else the repository's; nothing when neither has it.
    Q_INVOKABLE void openAttachmentById(const QString& id);
    // Fetches the newest copy and shows it; of two opens the later to finish decides.
    void openAttachment(const Attachment& attachment);
    // The preview closed: a previewed attachment is checked for edits and the item re-read.
    Q_INVOKABLE void closePreview();

    // ---- Storing ----
    // Bytes (a pasted image, a camera shot) as a new attachment with its token.
    std::optional<Attachment> attachDataAndInsertInline(const QByteArray& data, const QString& fileName,
                                                        const QString& mimeType);
    // Records freshly stored attachments as the body's, re-reads the item, inserts their tokens and
    // toasts once.
    void insertAttachmentsInline(const std::vector<Attachment>& attachments);
    // The file importer's choice, stored one after another in that order.
    Q_INVOKABLE void handleImportedFiles(const QList<QUrl>& urls);
    // The file importer could not deliver a choice.
    Q_INVOKABLE void handleFileImporterError(const QString& error);
    // The photos picker's choice (the first five): copied under "Photo_" names, one after another
    // on later turns of the event loop. The import always runs to its end; only the tokens are
    // dropped when the editor has gone meanwhile.
    Q_INVOKABLE void handlePickedPhotos(const QList<QUrl>& urls);
    // A typed file name in the body: a blank file of that name, or none (the text then stays).
    std::optional<Attachment> onCreateInlineFile(const QString& fileName);
    // A file token pasted into the body: a file of another item (or a deleted one) is copied into
    // this item, so removing the token later never deletes the other item's file. None keeps the
    // token: the item's own file, an unknown id, or no cached copy to take the bytes from.
    std::optional<Attachment> copyPastedFile(const std::string& attachmentId);

    // ---- Strip ----
    Q_INVOKABLE void deleteStripAttachment(const QString& id);

    // ---- Camera ----
    // Opens the camera sheet, or only toasts "Camera unavailable".
    Q_INVOKABLE void openCameraIfAvailable();
    // The sheet is up: the camera draws into `preview` (a QVideoSink).
    Q_INVOKABLE void startCamera(QObject* preview);
    // The shutter.
    Q_INVOKABLE void takePhoto();
    // "Cancel": closes without a shot.
    Q_INVOKABLE void cancelCamera();
    // A shot: JPEG at quality 88 under "Camera_" + stamp + ".jpg", then the sheet closes; it stays
    // up when storage refused the shot.
    void cameraCaptured(const QImage& image);

    // The editor's taps, paste and picker requests, and its inline-file hook.
    void attachEditor(RichCanvasTextView* editor);

signals:
    void loadingAttachmentIdChanged();
    void showAttachSourceDialogChanged();
    void showFileImporterChanged();
    void showPhotosPickerChanged();
    void showCameraSheetChanged();

private:
    AppStore* store() const;
    void setLoadingAttachmentId(const QString& id);
    void setShowCameraSheet(bool show);
    void closeCamera();
    void toast(const QString& message) const;

    BlankCanvasViewModel& canvas_;
    AttachmentPreviewModel preview_;
    QString loadingAttachmentId_;
    bool showAttachSourceDialog_ = false;
    bool showFileImporter_ = false;
    bool showPhotosPicker_ = false;
    bool showCameraSheet_ = false;
    // Set while the camera sheet runs a session.
    std::shared_ptr<CameraService> camera_;
};

} // namespace quillet::app
