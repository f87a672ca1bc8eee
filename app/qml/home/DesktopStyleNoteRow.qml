import QtQuick
import Quillet

// One note: the note icon in its goal's colour, title with the creation time, the second line,
// the pills strip and the more button.
// Half-point sizes are given as points (three quarters of a logical pixel); pixel sizes are whole.
ItemRowFrame {
    id: noteRow

    leading: QuilletVectorIcon {
        objectName: "noteIcon"
        anchors.centerIn: parent
        size: 17
        name: "note"
        color: noteRow.row ? noteRow.row.noteIconColor : Theme.qlInkMuted
    }

    titleContent: Column {
        spacing: 3
        Item {
            width: parent.width
            height: Math.max(title.height, createdTime.height)
            Text {
                id: title
                textFormat: Text.PlainText
                objectName: "title"
                width: parent.width - (createdTime.visible ? createdTime.implicitWidth + 8 : 0)
                text: noteRow.row ? noteRow.row.title : ""
                color: Theme.qlInkPrimary
                font.pointSize: 14.5 * 0.75
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                id: createdTime
                textFormat: Text.PlainText
                objectName: "createdTime"
                visible: text !== ""
                anchors.right: parent.right
                anchors.baseline: title.top
                anchors.baselineOffset: title.baselineOffset
                text: noteRow.row ? noteRow.row.createdTime : ""
                color: Theme.qlInkDim
                font.pixelSize: 11
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "subtitle"
            visible: text !== ""
            width: parent.width
            text: noteRow.row ? noteRow.row.subtitleText : ""
            color: Theme.qlInkDim
            font.pointSize: 11.5 * 0.75
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
