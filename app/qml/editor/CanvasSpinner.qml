import QtQuick
import QtQuick.Shapes

// A small turning arc: the editor's progress indicator, drawn at full strength from its first
// frame (the style's indicator fades in).
Item {
    id: spinner

    property color color: "white"
    property real lineWidth: 2
    readonly property bool running: visible

    implicitWidth: 20
    implicitHeight: 20

    Shape {
        id: arc
        anchors.fill: parent
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: arc.width / 2
                centerY: arc.height / 2
                radiusX: arc.width / 2 - spinner.lineWidth
                radiusY: arc.height / 2 - spinner.lineWidth
                startAngle: -90
                sweepAngle: 270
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
