import QtQuick
import Quillet

// The small spinner of the top bar while an attachment is fetched for its preview: eight dots in
// the link colour, fading round the circle.
Item {
    id: spinner

    property color color: Theme.qlDoffLink
    property bool running: visible

    implicitWidth: 18
    implicitHeight: 18

    Item {
        id: wheel
        anchors.fill: parent
        Repeater {
            model: 8
            Rectangle {
                required property int index
                width: 3.5
                height: 3.5
                radius: width / 2
                color: spinner.color
                opacity: 0.25 + 0.75 * index / 7
                x: wheel.width / 2 - width / 2 + Math.cos(index * Math.PI / 4) * (wheel.width / 2 - width / 2)
                y: wheel.height / 2 - height / 2 + Math.sin(index * Math.PI / 4) * (wheel.height / 2 - height / 2)
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
