import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// One toast: its message and, when it offers one, an Undo button.
Rectangle {
    id: banner

    // The store's toast (message, hasUndo, ...), or null.
    property var toast: null
    // The widest the banner may grow: the window's width.
    property real maxWidth: 400

    signal undo()
    // Tab or Shift+Tab on Undo: the banner sits where Tab does not go by itself.
    signal tabbedOut(bool forward)

    function focusUndo() { undoButton.forceActiveFocus(Qt.TabFocusReason) }

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20
    radius: height / 2
    color: "#1B1C22"
    border.width: 1
    border.color: "#2E303B"

    Row {
        id: row
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Text {
            objectName: "toastMessage"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, banner.maxWidth - 32 - 32 - (undoButton.visible ? undoButton.width + 12 : 0))
            text: banner.toast ? banner.toast.message : ""
            textFormat: Text.PlainText
            color: Theme.qlInkPrimary
            font.pixelSize: 13
            font.weight: Font.Medium
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        FlatTextButton {
            id: undoButton
            objectName: "toastUndo"
            anchors.verticalCenter: parent.verticalCenter
            visible: !!banner.toast && banner.toast.hasUndo
            text: "Undo"
            tint: Theme.qlAccent
            font.pixelSize: 13
            font.weight: Font.DemiBold
            onClicked: banner.undo()
            Keys.onTabPressed: event => {
                event.accepted = true
                banner.tabbedOut(!(event.modifiers & Qt.ShiftModifier))
            }
            Keys.onBacktabPressed: event => {
                event.accepted = true
                banner.tabbedOut(false)
            }
        }
    }
}
