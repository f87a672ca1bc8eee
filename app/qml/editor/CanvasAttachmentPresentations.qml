import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Quillet
import "../common"

// What the editor presents for files and days: the "Attach File" choice, the file and photo
// pickers, the camera, the preview of an opened attachment and the date sheet. Each shows while
// its flag in the models is set; closing it resets the flag.
Item {
    id: host

    required property BlankCanvasViewModel canvasModel
    property bool animated: true
    // The date button was pressed from the keyboard: the date sheet opens with its day's ring.
    property bool dateByKeyboard: false

    readonly property CanvasAttachmentController controller: canvasModel.attachments
    readonly property CanvasDateSheetModel dateModel: canvasModel.dateSheet

    function follow(popup, shown) {
        if (shown && !popup.visible) popup.open()
        else if (!shown && popup.visible) popup.close()
    }

    AttachSourceDialog {
        id: attachDialog
        objectName: "attachSourceDialog"
        controller: host.controller
        onFilesChosen: host.controller.showFileImporter = true
        onPhotosChosen: host.controller.showPhotosPicker = true
        onCameraChosen: host.controller.openCameraIfAvailable()
    }

    FileDialog {
        id: fileImporter
        objectName: "fileImporter"
        title: "Attach Files"
        fileMode: FileDialog.OpenFiles
        onAccepted: {
            host.controller.showFileImporter = false
            host.controller.handleImportedFiles(selectedFiles)
        }
        onRejected: host.controller.showFileImporter = false
    }

    FileDialog {
        id: photosPicker
        objectName: "photosPicker"
        title: "Photos"
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Images and videos (*.jpg *.jpeg *.png *.gif *.heic *.heif *.webp *.bmp *.tif *.tiff"
                      + " *.mp4 *.m4v *.mov *.webm *.mkv *.avi *.3gp)"]
        onAccepted: {
            host.controller.showPhotosPicker = false
            host.controller.handlePickedPhotos(selectedFiles)
        }
        onRejected: host.controller.showPhotosPicker = false
    }

    PresentationPopup {
        id: cameraCover
        objectName: "cameraCover"
        kind: "cover"
        animated: host.animated
        backgroundColor: "#000000"
        content: CameraCaptureSheet { controller: host.controller }
        onClosed: if (host.controller.showCameraSheet) host.controller.cancelCamera()
    }

    PresentationPopup {
        id: previewSheet
        objectName: "canvasFilePreview"
        animated: host.animated
        content: FilePreviewPopup {
            model: host.controller.preview
            onDismiss: previewSheet.close()
        }
        onClosed: host.controller.closePreview()
    }

    PresentationPopup {
        id: dateSheet
        objectName: "datePopoverSheet"
        detent: "medium"
        animated: host.animated
        backgroundColor: "#131418"
        content: DatePopoverSheet {
            model: host.dateModel
            byKeyboard: host.dateByKeyboard
        }
        onClosed: host.dateModel.showDateSheet = false
    }

    Connections {
        target: host.controller
        function onShowAttachSourceDialogChanged() { host.follow(attachDialog, host.controller.showAttachSourceDialog) }
        function onShowFileImporterChanged() { if (host.controller.showFileImporter) fileImporter.open() }
        function onShowPhotosPickerChanged() { if (host.controller.showPhotosPicker) photosPicker.open() }
        function onShowCameraSheetChanged() { host.follow(cameraCover, host.controller.showCameraSheet) }
    }
    Connections {
        target: host.controller.preview
        function onQuickPreviewURLChanged() { host.follow(previewSheet, host.controller.preview.presented) }
    }
    Connections {
        target: host.dateModel
        function onShowDateSheetChanged() { host.follow(dateSheet, host.dateModel.showDateSheet) }
    }
}
