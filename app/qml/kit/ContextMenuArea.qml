import QtQuick

// Put inside a control that runs something on a click and also has a menu: a right click, a long
// press, the Menu key and Shift+F10 ask for the menu and run nothing else. The right button is taken
// here and never reaches the control: a right-button TapHandler inside an AbstractButton lets Qt 6.4
// emit the button's clicked as well. A menu asked for by keys opens beside the control, not at the
// pointer: byKeyboard tells.
MouseArea {
    id: area

    // Whose long press (pressAndHold) and keys also ask for the menu; null for the right click
    // alone.
    property Item control: parent

    signal menuRequested(bool byKeyboard)

    anchors.fill: parent
    acceptedButtons: Qt.RightButton
    onClicked: area.menuRequested(false)

    Connections {
        target: area.control
        ignoreUnknownSignals: true
        function onPressAndHold() { area.menuRequested(false) }
    }
    Connections {
        target: area.control ? area.control.Keys : null
        function onMenuPressed(event) {
            event.accepted = true
            area.menuRequested(true)
        }
        function onPressed(event) {
            if (event.key !== Qt.Key_F10 || (event.modifiers & ~Qt.KeypadModifier) !== Qt.ShiftModifier) return
            event.accepted = true
            area.menuRequested(true)
        }
    }
}
