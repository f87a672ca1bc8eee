import QtQuick

// What a control shows under the pointer: a faint light tint while hovered, a slightly stronger
// one while pressed, nothing at rest. Put it behind the control's label (as its background, or
// under its content) with the control's shape.
Rectangle {
    // The control it answers for: anything with hovered and down (or pressed).
    property Item control: parent
    readonly property bool isDown: !!control && (control.down === true || control.pressed === true)
    readonly property bool isHovered: !!control && control.hovered === true

    // On the black canvas these read as qlSurface (hover) and qlBorder (press).
    readonly property color hoverTint: Qt.rgba(1, 1, 1, 0.085)
    readonly property color pressTint: Qt.rgba(1, 1, 1, 0.15)

    objectName: "pointerFeedback"
    anchors.fill: parent
    color: isDown ? pressTint : isHovered ? hoverTint : "transparent"
}
