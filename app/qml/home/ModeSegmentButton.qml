import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// One half of the Note/Task toggle: its title over a dark capsule when selected.
QuilletButton {
    id: segment

    property bool selected: false
    // True while a tap's change plays out; changes made by typing switch at once.
    property bool animated: false

    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    padding: 0
    Accessible.name: text

    contentItem: Text {
        textFormat: Text.PlainText
        text: segment.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 12
        font.weight: segment.selected ? Font.DemiBold : Font.Medium
        color: segment.selected ? "white" : "#D2D6E2"
        Behavior on color {
            enabled: segment.animated
            ColorAnimation { duration: 160; easing.type: Easing.InOutQuad }
        }
    }

    background: Rectangle {
        objectName: "segmentCapsule"
        radius: height / 2
        color: segment.selected ? "#08090C" : "transparent"
        Behavior on color {
            enabled: segment.animated
            ColorAnimation { duration: 160; easing.type: Easing.InOutQuad }
        }
        PointerFeedback {
            control: segment
            radius: height / 2
        }
    }

    FocusRing {
        control: segment
        controlRadius: height / 2
    }
}
