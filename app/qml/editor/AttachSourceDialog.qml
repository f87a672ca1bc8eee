import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The "Attach File" choice: an action sheet at the bottom with "Files", "Photos", "Camera" and a
// separate "Cancel". Closing it any way resets the controller's flag.
Popup {
    id: dialog

    readonly property FocusReturn focusReturn: FocusReturn { popup: dialog }

    required property CanvasAttachmentController controller

    signal filesChosen()
    signal photosChosen()
    signal cameraChosen()

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: 8
    width: parent ? parent.width - 16 : 0
    y: parent ? parent.height - height - 8 : 0
    padding: 0
    background: null
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }

    // A choice acts once the dialog is gone, so a sheet it opens is not closed with it.
    property var chosen: null
    function choose(action) {
        chosen = action
        close()
    }
    onClosed: {
        controller.showAttachSourceDialog = false
        const action = chosen
        chosen = null
        if (action) action()
    }

    component Choice: AbstractButton {
        id: choice
        property bool bold: false
        width: parent ? parent.width : 0
        implicitHeight: 52
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        background: PointerFeedback { control: choice }
        contentItem: Text {
            text: choice.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.qlAccent
            font.pixelSize: 17
            font.weight: choice.bold ? Font.DemiBold : Font.Normal
        }
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        FocusRing { control: choice; gap: -2 }
    }
    component Rule: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Theme.qlBorderCircle
    }

    contentItem: Column {
        spacing: 8
        Rectangle {
            width: parent.width
            height: choices.implicitHeight
            radius: 14
            color: Theme.qlSurface
            clip: true
            Column {
                id: choices
                width: parent.width
                Text {
                    objectName: "attachSourceTitle"
                    width: parent.width
                    height: 44
                    text: "Attach File"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.qlInkMuted
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Rule {}
                Choice {
                    objectName: "attachFiles"
                    text: "Files"
                    focus: true
                    onClicked: dialog.choose(dialog.filesChosen)
                }
                Rule {}
                Choice {
                    objectName: "attachPhotos"
                    text: "Photos"
                    onClicked: dialog.choose(dialog.photosChosen)
                }
                Rule {}
                Choice {
                    objectName: "attachCamera"
                    text: "Camera"
                    onClicked: dialog.choose(dialog.cameraChosen)
                }
            }
        }
        Rectangle {
            width: parent.width
            height: 52
            radius: 14
            color: Theme.qlSurface
            clip: true
            Choice {
                objectName: "attachCancel"
                text: "Cancel"
                bold: true
                onClicked: dialog.close()
            }
        }
    }
}
