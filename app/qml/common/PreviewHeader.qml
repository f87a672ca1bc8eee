import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The file preview's title row with its close control.
Item {
    id: header

    property string title

    signal close()

    implicitHeight: 52
    width: parent ? parent.width : 0

    Text {
        objectName: "previewTitle"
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
        objectName: "previewClose"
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
