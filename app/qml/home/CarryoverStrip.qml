import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The capsule on the plain Today view that counts tasks carried over from earlier days.
Item {
    id: strip

    required property HomeViewModel home

    implicitHeight: 4 + 36 + 6

    component StripButton: FlatTextButton {
        font.pixelSize: 12
        font.weight: Font.Medium
    }

    Rectangle {
        x: 18
        y: 4
        width: strip.width - 36
        height: 36
        radius: height / 2
        color: Theme.qlCarryoverBg
        border.width: 1
        border.color: Theme.qlCarryoverBorder

        Text {
            textFormat: Text.PlainText
            objectName: "carryoverText"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            text: strip.home.carryoverText
            color: Theme.qlInkMuted
            font.pixelSize: 12
            font.weight: Font.Medium
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 14 - 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            StripButton {
                objectName: "carryoverMove"
                anchors.verticalCenter: parent.verticalCenter
                text: "Move"
                tint: Theme.qlAccent
                onClicked: strip.home.moveCarryover()
            }
            StripButton {
                objectName: "carryoverPark"
                anchors.verticalCenter: parent.verticalCenter
                text: "Park"
                tint: Theme.qlInkMuted
                onClicked: strip.home.parkCarryover()
            }
            FlatIconButton {
                objectName: "carryoverHide"
                anchors.verticalCenter: parent.verticalCenter
                name: "clear_x"
                size: 10
                color: Theme.qlInkDim
                onClicked: strip.home.hideCarryover()
            }
        }
    }
}
