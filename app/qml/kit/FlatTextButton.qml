import QtQuick
import QtQuick.Controls
import Quillet

// A bare word that acts as a button, in its tint and the button's font: the strips' and the
// toast's actions.
QuilletButton {
    id: button

    property color tint: Theme.qlAccent

    padding: 0
    // The tint reaches a little past the word, so it does not hug the letters.
    background: PointerFeedback {
        control: button
        anchors.margins: -4
        radius: 5
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: button.text
        color: button.tint
        font: button.font
    }

    FocusRing {
        control: button
        anchors.margins: -6
        controlRadius: 5
    }
}
