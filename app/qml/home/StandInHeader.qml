import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// Title row with a close control, shared by the screens that are still placeholders.
Item {
    id: header

    property string title
    property string closeName: "standInClose"

    signal close()

    implicitHeight: 52
    width: parent ? parent.width : 0

    Text {
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        color: Theme.qlInkPrimary
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    CircleIconButtonView {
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
