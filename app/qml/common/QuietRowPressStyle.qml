import QtQuick
import QtQuick.Controls
import "../kit"

// A row button that answers a press with a faint rounded highlight instead of dimming (and the
// pointer with a fainter one); the label (contentItem) stays as it is. No scaling, no animation.
QuilletButton {
    id: control
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    background: Rectangle {
        radius: 12
        color: control.pressed ? Qt.rgba(1, 1, 1, 0.06) : control.hovered ? Qt.rgba(1, 1, 1, 0.035) : "transparent"
    }

    // The keyboard ring follows the row's own corners; inside a clipping list it is drawn inside.
    property real ringRadius: 12
    property real ringGap: 2

    FocusRing {
        controlRadius: control.ringRadius
        gap: control.ringGap
    }
}
