import QtQuick

// Put inside a control that runs something on a click and also has a menu: a right click, a long
// press and the Menu key ask for the menu and run nothing else. The right button is taken here and
// never reaches the control: a right-button TapHandler inside an AbstractButton lets Qt 6.4 emit
// the button's clicked as well.
MouseArea {
    id: area

    // Whose long press (pressAndHold) and Menu key also ask for the menu; null for the right
    // click alone.
    property Item control: parent

    signal menuRequested()

    anchors.fill: parent
    acceptedButtons: Qt.RightButton
    onClicked: area.menuRequested()

    Connections {
        target: area.control
        ignoreUnknownSignals: true
        function onPressAndHold() { area.menuRequested() }
    }
    Connections {
        target: area.control ? area.control.Keys : null
        function onMenuPressed(event) {
            event.accepted = true
            area.menuRequested()
        }
    }
}
