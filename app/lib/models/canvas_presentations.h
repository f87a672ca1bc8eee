#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// What the item editor shows over itself: one flag per sheet, dialog and picker, set by the top
// bar, the date button and the body's requests, and reset when the presentation closes. The
// features that own a presentation (pickers, attachments, date, camera) fill its content and
// listen to the request signals below; this object only decides what is shown.
class CanvasPresentations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the canvas editor's view model")

    Q_PROPERTY(bool showDateSheet READ showDateSheet WRITE setShowDateSheet NOTIFY showDateSheetChanged)
    Q_PROPERTY(bool showLocationSheet READ showLocationSheet WRITE setShowLocationSheet NOTIFY showLocationSheetChanged)
    Q_PROPERTY(bool showPersonSheet READ showPersonSheet WRITE setShowPersonSheet NOTIFY showPersonSheetChanged)
    Q_PROPERTY(QString personPickerInitialQuery READ personPickerInitialQuery NOTIFY personPickerInitialQueryChanged)
    Q_PROPERTY(bool showAttachSourceDialog READ showAttachSourceDialog WRITE setShowAttachSourceDialog
                   NOTIFY showAttachSourceDialogChanged)
    Q_PROPERTY(bool showFileImporter READ showFileImporter WRITE setShowFileImporter NOTIFY showFileImporterChanged)
    Q_PROPERTY(bool showPhotosPicker READ showPhotosPicker WRITE setShowPhotosPicker NOTIFY showPhotosPickerChanged)
    Q_PROPERTY(bool showCameraSheet READ showCameraSheet WRITE setShowCameraSheet NOTIFY showCameraSheetChanged)
    // The attachment being fetched for its preview; the top bar spins while it is set.
    Q_PROPERTY(QString loadingAttachmentId READ loadingAttachmentId WRITE setLoadingAttachmentId
                   NOTIFY loadingAttachmentIdChanged)

public:
    explicit CanvasPresentations(QObject* parent = nullptr);

    bool showDateSheet() const { return showDateSheet_; }
    void setShowDateSheet(bool shown);
    bool showLocationSheet() const { return showLocationSheet_; }
    void setShowLocationSheet(bool shown);
    bool showPersonSheet() const { return showPersonSheet_; }
    void setShowPersonSheet(bool shown);
    QString personPickerInitialQuery() const { return personPickerInitialQuery_; }
    bool showAttachSourceDialog() const { return showAttachSourceDialog_; }
    void setShowAttachSourceDialog(bool shown);
    bool showFileImporter() const { return showFileImporter_; }
    void setShowFileImporter(bool shown);
    bool showPhotosPicker() const { return showPhotosPicker_; }
    void setShowPhotosPicker(bool shown);
    bool showCameraSheet() const { return showCameraSheet_; }
    void setShowCameraSheet(bool shown);
    QString loadingAttachmentId() const { return loadingAttachmentId_; }
    void setLoadingAttachmentId(const QString& id);

    // The top bar's person button (empty query) and the body's "@" command (its query).
    Q_INVOKABLE void requestPersonPicker(const QString& query = {});
    // The top bar's location button and the body's location command.
    Q_INVOKABLE void requestLocationPicker();
    // The body's file command: the "Attach File" choice.
    Q_INVOKABLE void requestAttachSource();
    // The attach menu's and the "Attach File" choice's entries.
    Q_INVOKABLE void requestFiles();
    Q_INVOKABLE void requestPhotos();
    // The camera is checked first (is there one?) by whoever handles cameraCheckRequested; it
    // opens the camera sheet with setShowCameraSheet(true).
    Q_INVOKABLE void requestCamera();
    // The date button: the date sheet's owner fills its picker on dateSheetRequested.
    Q_INVOKABLE void requestDateSheet();

signals:
    void showDateSheetChanged();
    void showLocationSheetChanged();
    void showPersonSheetChanged();
    void personPickerInitialQueryChanged();
    void showAttachSourceDialogChanged();
    void showFileImporterChanged();
    void showPhotosPickerChanged();
    void showCameraSheetChanged();
    void loadingAttachmentIdChanged();
    // Entry points for the features that own the presentations.
    void dateSheetRequested();
    void cameraCheckRequested();

private:
    bool showDateSheet_ = false;
    bool showLocationSheet_ = false;
    bool showPersonSheet_ = false;
    QString personPickerInitialQuery_;
    bool showAttachSourceDialog_ = false;
    bool showFileImporter_ = false;
    bool showPhotosPicker_ = false;
    bool showCameraSheet_ = false;
    QString loadingAttachmentId_;
};

} // namespace quillet::app
