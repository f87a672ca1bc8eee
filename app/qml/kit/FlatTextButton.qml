import QtQuick
import QtQuick.Controls
import Quillet

// A bare word that acts as a button, in its tint and the button's font: the strips' and the
// toast's actions.
AbstractButton {
    id: button

    property color tint: Theme.qlAccent

    padding: 0
    hoverEnabled: false
    background: Item {}
    contentItem: Text {
        text: button.text
        color: button.tint
        font: button.font
    }
}
