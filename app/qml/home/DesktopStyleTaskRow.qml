import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// One task: checkbox, title with its facts line, the pills strip and the more button.
// Half-point sizes are given as points (three quarters of a logical pixel); pixel sizes are whole.
ItemRowFrame {
    id: taskRow

    signal toggleDone()

    leading: AbstractButton {
        id: checkbox
        objectName: "checkbox"
        anchors.fill: parent
        padding: 0
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        background: PointerFeedback {
            control: checkbox
            radius: width / 2
        }
        onClicked: taskRow.toggleDone()
        ContextMenuArea { onMenuRequested: taskRow.menuRequested(null) }
        contentItem: Item {
            readonly property string mark: taskRow.row ? taskRow.row.checkboxState : "open"
            Rectangle {
                objectName: "checkboxDisc"
                anchors.centerIn: parent
                width: 19
                height: 19
                radius: 9.5
                color: parent.mark === "done" ? Theme.qlSuccess : "transparent"
                border.width: parent.mark === "done" ? 0 : (parent.mark === "waiting" ? 1.4 : 1.35)
                border.color: taskRow.row ? taskRow.row.checkboxRingColor : "transparent"
            }
            QuilletVectorIcon {
                visible: parent.mark === "done"
                anchors.centerIn: parent
                size: 12
                name: "check"
                color: "black"
            }
            QuilletVectorIcon {
                visible: parent.mark === "waiting"
                anchors.centerIn: parent
                size: 11
                name: "clock"
                color: Theme.qlWaitingFg
            }
        }
    }

    titleContent: Column {
        spacing: 3
        Text {
            textFormat: Text.PlainText
            objectName: "title"
            width: parent.width
            text: taskRow.row ? taskRow.row.title : ""
            color: taskRow.row ? taskRow.row.titleColor : Theme.qlInkPrimary
            font.pointSize: 14.5 * 0.75
            font.strikeout: taskRow.row ? taskRow.row.titleStruck : false
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Row {
            objectName: "metaLine"
            visible: taskRow.row ? taskRow.row.metaText !== "" : false
            spacing: 6
            width: parent.width
            Rectangle {
                id: metaDot
                objectName: "metaDot"
                visible: taskRow.row ? taskRow.row.hasDot : false
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: taskRow.row ? taskRow.row.dotColor : "transparent"
            }
            Text {
                textFormat: Text.PlainText
                objectName: "metaText"
                width: parent.width - (metaDot.visible ? 12 : 0)
                text: taskRow.row ? taskRow.row.metaText : ""
                color: taskRow.row ? taskRow.row.metaColor : Theme.qlInkDim
                font.pointSize: 11.5 * 0.75
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
}
