import QtQuick
import Quillet

// The round initial badge of the top bar.
Item {
    id: badge

    property string letter
    property real size: 38

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: Theme.qlSurface
    }
    Rectangle {
        anchors.centerIn: disc
        width: disc.width + 1
        height: disc.height + 1
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.qlBorderCircle
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 3.5
        radius: width / 2
        color: Theme.qlAvatarBlue
    }
    Text {
        textFormat: Text.PlainText
        objectName: "initial"
        anchors.centerIn: parent
        text: Theme.avatarInitial(badge.letter)
        color: "white"
        font: Theme.avatarFont(badge.size)
    }
}
