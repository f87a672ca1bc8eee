import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The in-app preview of a local file: an image or the start of a text, with "Open externally".
Item {
    id: preview

    required property AttachmentPreviewModel model

    signal dismiss()

    PreviewHeader {
        id: header
        title: preview.model.previewTitle
        onClose: preview.dismiss()
    }
    Item {
        anchors.top: header.bottom
        anchors.bottom: openButton.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        Image {
            objectName: "previewImage"
            anchors.fill: parent
            visible: preview.model.previewKind === "image"
            source: visible ? preview.model.quickPreviewURL : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        ScrollView {
            anchors.fill: parent
            visible: preview.model.previewKind === "text"
            TextArea {
                objectName: "previewText"
                readOnly: true
                text: preview.model.previewText
                textFormat: TextEdit.PlainText
                color: Theme.qlInkPrimary
                wrapMode: TextEdit.Wrap
                background: null
            }
        }
        Text {
            anchors.centerIn: parent
            visible: preview.model.previewKind === "other"
            text: "No preview"
            color: Theme.qlInkMuted
            font.pixelSize: 15
        }
    }
    FlatTextButton {
        id: openButton
        objectName: "previewOpenExternally"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        text: "Open externally"
        font.pixelSize: 16
        onClicked: preview.model.openPreviewExternally()
    }
}
