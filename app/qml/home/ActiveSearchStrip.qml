import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The capsule above the list while a search is active: the query, the count, a clear control.
Item {
    id: strip

    required property HomeViewModel home

    implicitHeight: 34 + 6

    Rectangle {
        x: 18
        width: strip.width - 36
        height: 34
        radius: height / 2
        color: Theme.qlCard
        border.width: 1
        border.color: Qt.rgba(Theme.qlAccent.r, Theme.qlAccent.g, Theme.qlAccent.b, 0.45)

        Row {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            QuilletVectorIcon {
                anchors.verticalCenter: parent.verticalCenter
                size: 13
                name: "search"
                color: Theme.qlAccent
            }
            Text {
                objectName: "searchStripText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, strip.width - 36 - 28 - 13 - 8 - clear.width - 8)
                text: strip.home.searchStripText
                color: Theme.qlInkSecondary
                font.pixelSize: 12
                font.weight: Font.Medium
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        FlatIconButton {
            id: clear
            objectName: "searchStripClear"
            anchors.right: parent.right
            anchors.rightMargin: 14 - 6
            anchors.verticalCenter: parent.verticalCenter
            name: "clear_x"
            size: 11
            color: Theme.qlInkMuted
            onClicked: strip.home.clearSearch()
        }
    }
}
