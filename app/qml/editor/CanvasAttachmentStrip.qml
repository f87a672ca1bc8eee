import QtQuick
import Quillet

// The strip under the body: the attachments the body places nowhere, one chip each, scrolled
// sideways, on the canvas ground with a thin line along its top. Hidden while empty, so the body
// then reaches the bottom.
Rectangle {
    id: strip

    // CanvasAttachmentStripModel
    property var model: null
    // One chip; it gets the row's roles (id, fileName, mimeType, sizeBytes ...) as required
    // properties. The plain name chip stands until the chip with its actions takes its place.
    property Component chip: null
    readonly property alias chips: list

    visible: !!model && model.count > 0
    implicitHeight: visible ? 52 : 0
    color: Theme.qlBgCanvas

    Rectangle {
        width: parent.width
        height: 1
        color: "#181A22"
    }

    ListView {
        id: list
        objectName: "canvasAttachmentList"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: strip.model
        delegate: strip.chip ? strip.chip : defaultChip
    }

    Component {
        id: defaultChip
        Rectangle {
            required property string fileName
            y: 11
            width: name.implicitWidth + 24
            height: 30
            radius: 15
            color: Theme.qlSurface
            border.width: 1
            border.color: Theme.qlBorderCircle
            Text {
                id: name
                anchors.centerIn: parent
                text: parent.fileName
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.qlInkPrimary
            }
        }
    }
}
