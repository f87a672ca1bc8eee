import QtQuick
import QtQuick.Controls

// The kit's button: hover feedback, reached with Tab, and pressed from the keyboard with Return
// and Enter as with Space, as buttons are on GTK and KDE desktops (Qt Quick's own buttons take
// Space alone). Every button of the kit and the screens is one of these.
AbstractButton {
    id: button

    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    // What a click does; a held key's repeats never come this far (HeldKeyFilter).
    function pressFromKeyboard(event) {
        event.accepted = true
        if (button.checkable) {
            button.toggle()
            button.toggled()
        }
        button.clicked()
    }
    Keys.onReturnPressed: event => pressFromKeyboard(event)
    Keys.onEnterPressed: event => pressFromKeyboard(event)

}
