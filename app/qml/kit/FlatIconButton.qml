import QtQuick
import QtQuick.Controls
import Quillet

// A bare icon that acts as a button, its tap area widened by the padding: the strips' clear and
// hide controls.
QuilletButton {
    id: button

    property string name
    property real size: 11
    property color color: Theme.qlInkMuted

    padding: 6
    background: PointerFeedback {
        control: button
        radius: 6
    }
    contentItem: QuilletVectorIcon {
        size: button.size
        name: button.name
        color: button.color
    }

    FocusRing {
        control: button
        controlRadius: 6
    }
}
