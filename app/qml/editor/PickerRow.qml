import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// One row of the canvas's pickers: a mark, a title line and an optional second line, and an
// optional trailing badge. Mouse and keyboard (Tab to it, Return or Space) both choose it; the
// row the search field's Return would choose is highlighted as in the editor's slash list.
QuilletButton {
    id: row

    property string iconName
    property color iconColor: Theme.qlDoffLink
    property real iconSize: 15
    property string title
    property color titleColor: Theme.qlInkPrimary
    property string subtitle
    property string badge
    property bool highlighted

    width: ListView.view ? ListView.view.width : (parent ? parent.width : 0)
    leftPadding: 16
    rightPadding: 16
    topPadding: 9
    bottomPadding: 9
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    background: Item {
        Rectangle {
            objectName: "pickerRowHighlight"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            radius: 8
            visible: row.highlighted
            color: "#21426F"
        }
        PointerFeedback {
            control: row
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            radius: 8
            FocusRing {
                control: row
                gap: -1
                controlRadius: 8
            }
        }
    }

    contentItem: Row {
        spacing: 10
        // One slot width for every mark, so the texts of all rows line up.
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: Math.max(15, row.iconSize)
            QuilletVectorIcon {
                anchors.centerIn: parent
                size: row.iconSize
                name: row.iconName
                color: row.iconColor
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.availableWidth - 15 - 10 - (badgeBox.visible ? badgeBox.width + 10 : 0)
            spacing: 2
            Text {
                objectName: "pickerRowTitle"
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                color: row.titleColor
                font.pointSize: 14.5 * 0.75
                font.weight: Font.Medium
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Text {
                objectName: "pickerRowSubtitle"
                visible: row.subtitle !== ""
                width: parent.width
                text: row.subtitle
                textFormat: Text.PlainText
                color: row.highlighted ? "#DCE6F8" : Theme.qlInkDim
                font.pixelSize: 12
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Rectangle {
            id: badgeBox
            anchors.verticalCenter: parent.verticalCenter
            visible: row.badge !== ""
            width: badgeText.implicitWidth + 14
            height: badgeText.implicitHeight + 4
            radius: height / 2
            color: Qt.rgba(Theme.qlDoffSage.r, Theme.qlDoffSage.g, Theme.qlDoffSage.b, 0.16)
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: row.badge
                textFormat: Text.PlainText
                color: Theme.qlDoffSage
                font.pointSize: 10.5 * 0.75
                font.weight: Font.DemiBold
            }
        }
    }
}
