import QtQuick
import Quillet
import "../common"

// The file preview of the home screen.
PresentationPopup {
    id: filePreview
    objectName: "filePreview"

    required property HomeViewModel home

    content: FilePreviewPopup {
        model: filePreview.home.preview
        onDismiss: filePreview.close()
    }
    onClosed: home.closePreview()
}
