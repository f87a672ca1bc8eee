import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// One small capsule of a row's strip: an icon, a label and, when the file has unsent changes, a
// dot, or when it lives only on the Host PC, a cloud. The icon decides the colours.
// Half-point sizes are given as points (three quarters of a logical pixel); pixel sizes are whole.
AbstractButton {
    id: pill

    property string iconName
    property string label
    property bool isCloud: false
    property bool isDirty: false
    readonly property bool isPerson: iconName === "person"
    readonly property color iconColor: isPerson ? Theme.qlDoffMauve
                                       : iconName === "map_pin" ? Theme.qlDoffLink
                                       : iconName === "paperclip" ? "#9AA7C0" : Theme.qlAccent
    readonly property color textColor: isPerson ? "#D5CEE8" : "#C5CAD6"
    readonly property color fillColor: isPerson ? Qt.rgba(Theme.qlDoffMauve.r, Theme.qlDoffMauve.g, Theme.qlDoffMauve.b, 0.11)
                                       : Qt.rgba(1, 1, 1, 12 / 255)
    readonly property color ringColor: isPerson ? Qt.rgba(Theme.qlDoffMauve.r, Theme.qlDoffMauve.g, Theme.qlDoffMauve.b, 0.28)
                                       : Qt.rgba(1, 1, 1, 24 / 255)

    // A right click or a long press.
    signal contextRequested()

    implicitHeight: 22
    implicitWidth: content.implicitWidth + 18
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    background: Rectangle {
        radius: height / 2
        color: pill.fillColor
        border.width: 0.9
        border.color: pill.ringColor
        PointerFeedback {
            control: pill
            radius: height / 2
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Item {
        Row {
            id: content
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            QuilletVectorIcon {
                anchors.verticalCenter: parent.verticalCenter
                size: 11
                name: pill.iconName
                color: pill.iconColor
            }
            Text {
                textFormat: Text.PlainText
                objectName: "pillLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: pill.label
                color: pill.textColor
                font.pointSize: 11.5 * 0.75
                font.weight: Font.Medium
                maximumLineCount: 1
            }
            Rectangle {
                objectName: "dirtyDot"
                visible: pill.isDirty
                anchors.verticalCenter: parent.verticalCenter
                width: 5
                height: 5
                radius: 2.5
                color: Theme.qlWaitingFg
            }
            QuilletVectorIcon {
                objectName: "cloudMark"
                visible: pill.isCloud && !pill.isDirty
                anchors.verticalCenter: parent.verticalCenter
                size: 10
                name: "cloud"
                color: Theme.qlInkDim
            }
        }
    }

    ContextMenuArea { onMenuRequested: pill.contextRequested() }
}
