import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The row's "…" button that opens the item menu.
AbstractButton {
    implicitWidth: 28
    implicitHeight: 28
    padding: 0
    focusPolicy: Qt.NoFocus
    background: null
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
