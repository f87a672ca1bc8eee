import QtQuick
import QtQuick.Controls
import Quillet

// The round icon button of the top bar, drawer and editor: a raised disc with a thin ring,
// the icon in its middle and, when asked, a small accent dot at the top right.
Item {
    id: root

    property string icon
    property real size: 38
    property real iconSize: 18
    property color color: Theme.qlInkPrimary
    property bool showDot: false
    // Accessible name for the icon-only button.
    property string label

    signal clicked()

    // The focusable button inside, for keyboard navigation to aim at.
    readonly property alias control: button

    implicitWidth: size
    implicitHeight: size
    // A button that cannot act yet reads as such.
    opacity: enabled ? 1 : 0.4

    QuilletButton {
        id: button
        anchors.fill: parent
        padding: 0
        Accessible.name: root.label
        onClicked: root.clicked()

        background: null
        contentItem: Item {
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.qlSurface
            }
            // The ring's stroke sits on the disc's edge, half outside it.
            Rectangle {
                anchors.centerIn: parent
                width: parent.width + 1
                height: parent.height + 1
                radius: width / 2
                color: "transparent"
                border.width: 1
                border.color: Theme.qlBorderCircle
            }
            PointerFeedback {
                control: button
                radius: width / 2
            }
            QuilletVectorIcon {
                anchors.centerIn: parent
                width: root.iconSize
                height: root.iconSize
                name: root.icon
                color: root.color
            }
            Rectangle {
                objectName: "dot"
                visible: root.showDot
                width: 6
                height: 6
                radius: 3
                x: parent.width - width - 5
                y: 5
                color: Theme.qlAccent
            }
        }

        FocusRing {
            control: button
            controlRadius: width / 2
        }
    }
}
