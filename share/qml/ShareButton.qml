import QtQuick

// A button of the card: a filled or bare face, a lighter face under the pointer, a darker one
// while pressed, and a ring while it has the keyboard focus. Space, Return and Enter press it.
Item {
    id: button

    property alias text: label.text
    property alias font: label.font
    property color fill: "transparent"
    property color textColor: "#FFFFFF"
    property real cornerRadius: 0
    readonly property bool hovered: mouse.containsMouse
    readonly property bool pressed: mouse.pressed

    signal clicked()

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    Keys.onSpacePressed: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Rectangle {
        anchors.fill: parent
        radius: button.cornerRadius
        color: button.fill
    }

    Rectangle {
        objectName: "hoverFace"
        anchors.fill: parent
        radius: button.cornerRadius
        color: button.pressed ? Qt.rgba(0, 0, 0, 0.18) : Qt.rgba(1, 1, 1, 0.08)
        visible: button.enabled && (button.hovered || button.pressed)
    }

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: -3
        radius: button.cornerRadius + 3
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(0.55, 0.72, 1.0, 1)
        visible: button.activeFocus
    }

    Text {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        color: button.textColor
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
