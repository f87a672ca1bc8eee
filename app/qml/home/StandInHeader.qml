import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// Title row with a close control, shared by the screens that are still placeholders.
Item {
    id: header

    property string title
    property string closeName: "standInClose"
    property string titleName: "standInTitle"

    signal close()

    implicitHeight: 52
    width: parent ? parent.width : 0

    Text {
        objectName: header.titleName
        x: 20
        // Elided before the close button.
        width: Math.max(0, closeButton.x - x - 12)
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        text: header.title
        color: Theme.qlInkPrimary
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    CircleIconButtonView {
        id: closeButton
        objectName: header.closeName
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: "clear_x"
        size: 32
        iconSize: 14
        label: "Close"
        onClicked: header.close()
    }
}
