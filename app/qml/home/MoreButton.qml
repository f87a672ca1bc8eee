import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The row's "…" button that opens the item menu.
AbstractButton {
    id: more
    implicitWidth: 28
    implicitHeight: 28
    padding: 0
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    background: PointerFeedback {
        control: more
        radius: width / 2
    }
    contentItem: Item {
        QuilletVectorIcon {
            anchors.centerIn: parent
            size: 13
            name: "more_dots"
            color: Theme.qlInkDim
            opacity: 0.65
        }
    }
}
