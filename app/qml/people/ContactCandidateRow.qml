import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"
import "../common"

// One import candidate: the selection mark, name and subtitle, and "Saved" when it looks stored
// already. A tap anywhere on the row toggles it, and so does Space once Tab reached it.
QuilletButton {
    id: row

    required property int index
    required property string candidateId
    required property string name
    required property string subtitle
    required property bool selected
    required property bool saved

    objectName: "candidateRow_" + candidateId
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10

    // Tab, Shift+Tab and the arrows go on to the row next to this one, also where the list has
    // not made it yet.
    readonly property ListRowKeys rowKeys: ListRowKeys { row: row; index: row.index }

    background: Item {
        Rectangle {
            anchors.bottom: parent.bottom
            x: 16
            width: parent.width - 16
            height: 1
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        PointerFeedback {
            control: row
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            anchors.topMargin: 2
            anchors.bottomMargin: 2
            radius: 10
            // Inside the row: the list clips what reaches past it.
            FocusRing {
                control: row
                gap: 0
                controlRadius: 10
            }
        }
    }

    contentItem: Row {
        spacing: 12
        QuilletVectorIcon {
            objectName: "selectionMark"
            anchors.verticalCenter: parent.verticalCenter
            size: 20
            name: row.selected ? "checkmark.circle.fill" : "circle"
            color: row.selected ? Theme.qlAccent : Theme.qlInkDim
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.availableWidth - 20 - 12 - (badge.visible ? badge.width + 12 : 0)
            spacing: 2
            Text {
                width: parent.width
                text: row.name
                textFormat: Text.PlainText
                color: Theme.qlInkStrong
                font.pointSize: 14.5 * 0.75
                font.weight: Font.Medium
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Text {
                visible: row.subtitle !== ""
                width: parent.width
                text: row.subtitle
                textFormat: Text.PlainText
                color: Theme.qlInkDim
                font.pixelSize: 12
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Rectangle {
            id: badge
            objectName: "savedBadge"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.saved
            width: savedText.implicitWidth + 14
            height: savedText.implicitHeight + 6
            radius: height / 2
            color: Qt.rgba(Theme.qlDoffSage.r, Theme.qlDoffSage.g, Theme.qlDoffSage.b, 0.14)
            Text {
                id: savedText
                anchors.centerIn: parent
                text: "Saved"
                color: Theme.qlDoffSage
                font.pointSize: 10.5 * 0.75
                font.weight: Font.Medium
            }
        }
    }
}
