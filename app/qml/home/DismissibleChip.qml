import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// One removable finding of the live preview: its text and a small cross, all in the chip's colour
// on a surface capsule; the whole chip is the tap target.
QuilletButton {
    id: chip

    property color chipColor: Theme.qlDoffMauve

    signal dismiss()

    leftPadding: 9
    rightPadding: 9
    topPadding: 4
    bottomPadding: 4
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.name: text
    onClicked: chip.dismiss()

    contentItem: Row {
        spacing: 4
        Text {
            textFormat: Text.PlainText
            objectName: "chipText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            color: chip.chipColor
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        QuilletVectorIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            name: "clear_x"
            color: chip.chipColor
            opacity: 0.75
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Theme.qlSurface
        border.width: 1
        border.color: Qt.rgba(chip.chipColor.r, chip.chipColor.g, chip.chipColor.b, 0.32)
        PointerFeedback {
            control: chip
            radius: height / 2
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {
        control: chip
        controlRadius: height / 2
    }
}
