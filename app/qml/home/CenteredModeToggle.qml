import QtQuick
import Quillet

// The Note/Task toggle: always shows the kind a capture would make, parser's finding included.
Rectangle {
    id: toggle

    required property ComposerModel composer
    property bool tapAnimating: false

    implicitWidth: 164
    implicitHeight: 34
    radius: height / 2
    color: Qt.rgba(95 / 255, 106 / 255, 138 / 255, 86 / 255)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 34 / 255)

    function tap(kind) {
        tapAnimating = true;
        settle.restart();
        composer.selectKind(kind);
    }

    Timer {
        id: settle
        interval: 160
        onTriggered: toggle.tapAnimating = false
    }

    Row {
        anchors.fill: parent
        anchors.margins: 3
        ModeSegmentButton {
            objectName: "segmentNote"
            width: parent.width / 2
            height: parent.height
            text: "Note"
            selected: toggle.composer.effectiveKind === "note"
            animated: toggle.tapAnimating
            onClicked: toggle.tap("note")
        }
        ModeSegmentButton {
            objectName: "segmentTask"
            width: parent.width / 2
            height: parent.height
            text: "Task"
            selected: toggle.composer.effectiveKind === "task"
            animated: toggle.tapAnimating
            onClicked: toggle.tap("task")
        }
    }
}
