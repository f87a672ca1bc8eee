import QtQuick
import QtQuick.Controls

// A row button that answers a press with a faint rounded highlight instead of dimming; the
// label (contentItem) stays as it is. No scaling, no animation.
AbstractButton {
    id: control
    padding: 0
    hoverEnabled: false
    focusPolicy: Qt.TabFocus

    background: Rectangle {
        radius: 12
        color: control.pressed ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
    }
}
