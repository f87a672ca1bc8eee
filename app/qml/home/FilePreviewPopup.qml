import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The in-app preview of a local file: an image or the start of a text, with "Open externally".
Item {
    id: preview

    required property HomeViewModel home

    signal dismiss()

    StandInHeader {
        id: header
        title: preview.home.previewTitle
        closeName: "previewClose"
        titleName: "previewTitle"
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
            visible: preview.home.previewKind === "image"
            source: visible ? preview.home.quickPreviewURL : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        ScrollView {
            anchors.fill: parent
            visible: preview.home.previewKind === "text"
            TextArea {
                objectName: "previewText"
                readOnly: true
                text: preview.home.previewText
                textFormat: TextEdit.PlainText
                color: Theme.qlInkPrimary
                wrapMode: TextEdit.Wrap
                background: null
            }
        }
        Text {
            anchors.centerIn: parent
            visible: preview.home.previewKind === "other"
            text: "No preview"
            color: Theme.qlInkMuted
            font.pixelSize: 15
        }
    }
    Button {
        id: openButton
        objectName: "previewOpenExternally"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        text: "Open externally"
        onClicked: preview.home.openPreviewExternally()
    }
}
