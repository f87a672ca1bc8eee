import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// "Import & Sync (n)" across the sheet; a spinner and "Importing..." while the store works.
QuilletButton {
    id: button

    property bool busy: false

    implicitHeight: 46
    focusPolicy: Qt.TabFocus
    background: Rectangle {
        radius: 14
        color: Theme.qlAccent
        PointerFeedback {
            control: button
            radius: parent.radius
        }
        // Apart from the accent fill, so the ring reads as a ring.
        FocusRing {
            control: button
            controlRadius: 14
            gap: 4
        }
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.busy
                running: button.busy
                implicitWidth: 18
                implicitHeight: 18
                palette.dark: "white"
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                color: "white"
                font.pointSize: 14.5 * 0.75
                font.weight: Font.DemiBold
            }
        }
    }
}
