import QtQuick
import QtQuick.Controls
import Quillet

// A control's name and its keys, in a small dark label over it: shown on hover after a moment, and
// at once while the keyboard is on the control (Tab), so the keys are found where the control is.
// Put it inside the control.
ToolTip {
    id: hint

    // The control it tells about: anything with hovered and visualFocus.
    property Item control: parent

    readonly property bool keyboard: !!control && control.visualFocus === true

    objectName: "keyHint"
    readonly property bool wanted: text !== "" && !!control && (control.hovered === true || keyboard)
    onWantedChanged: {
        // Set here, not bound: the delay must be the keyboard's before the hint asks for it.
        delay = keyboard ? 0 : 600
        visible = wanted
    }
    // Centred over the control, kept inside the window.
    x: control ? (control.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 6
    margins: 4
    padding: 6
    leftPadding: 8
    rightPadding: 8
    closePolicy: Popup.NoAutoClose

    contentItem: Text {
        text: hint.text
        textFormat: Text.PlainText
        color: Theme.qlInkPrimary
        font.pixelSize: 12
    }
    background: Rectangle {
        radius: 6
        color: Theme.qlSurface
        border.width: 1
        border.color: Theme.qlBorderCircle
    }
}
