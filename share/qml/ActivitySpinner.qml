import QtQuick

// Eight spokes turning, brightest at the top: the card's sign that reading is going on.
Item {
    id: spinner

    property color color: "#FFFFFF"
    property bool running: true

    implicitWidth: 20
    implicitHeight: 20

    Repeater {
        model: 8

        Rectangle {
            required property int index
            x: (spinner.width - width) / 2
            width: 2.5
            height: spinner.height * 0.3
            radius: width / 2
            color: spinner.color
            opacity: 1 - index * 0.1
            transform: Rotation {
                origin.x: 1.25
                origin.y: spinner.height / 2
                angle: -index * 45
            }
        }
    }

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: spinner.running
    }
}
