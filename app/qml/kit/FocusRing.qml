import QtQuick
import Quillet

// The keyboard focus mark of a control: a 2-px accent ring that follows the control's shape,
// shown only when the focus came from the keyboard (Tab, Shift+Tab, a shortcut), never after a
// click. Put it inside the control; it draws `gap` outside the control's edge (negative: inside,
// for controls inside a clipping list).
Rectangle {
    id: ring

    // The control whose focus it shows; an AbstractButton or anything with visualFocus.
    property Item control: parent
    // The control's own corner radius; the ring follows it at `gap`.
    property real controlRadius: 0
    property real gap: 2
    // Set by controls that have no visualFocus of their own (text fields, lists).
    property bool shown: !!control && control.visualFocus === true

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -gap
    radius: controlRadius > 0 ? controlRadius + gap : 0
    color: "transparent"
    border.width: 2
    border.color: Theme.qlAccent
    visible: shown
    z: 10
}
