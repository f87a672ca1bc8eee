import QtQuick
import QtQuick.Controls

// The kit's button: hover feedback, reached with Tab, and pressed from the keyboard with Return
// and Enter as with Space, as buttons are on GTK and KDE desktops (Qt Quick's own buttons take
// Space alone). Every button of the kit and the screens is one of these. Each key acts on its
// press: X may mark a held key's repeats as a release and a press, and a button that acted on the
// release would act on the first of them.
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
    Keys.onSpacePressed: event => pressFromKeyboard(event)

    // A button the keyboard was on when it was disabled (Test and Sync while they run) gets the
    // focus back once it is enabled, but for a reason Qt does not count as the keyboard's: the keys
    // still reach it, so its ring comes back too.
    property bool keyboardFocusKept: false
    onVisualFocusChanged: if (visualFocus) keyboardFocusKept = true
    onActiveFocusChanged: {
        if (activeFocus && keyboardFocusKept && focusReason === Qt.OtherFocusReason)
            focusReason = Qt.TabFocusReason
        else if (!activeFocus && enabled)
            keyboardFocusKept = false
    }
}
