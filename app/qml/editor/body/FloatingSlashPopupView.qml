import QtQuick
import QtQuick.Controls
import Quillet
import "../../common"

// The slash and mention list: a rounded dark panel under (or above) the caret whose rows the
// input controller computes and places. A click applies a row; the keys that move the highlight
// reach the controller through the body, so nothing here takes the keyboard focus and typing goes
// on in the body.
Item {
    id: popup

    property CanvasInputController controller

    objectName: "slashPopup"
    visible: !!controller && controller.popupVisible
    x: controller ? controller.popupRect.x : 0
    y: controller ? controller.popupRect.y : 0
    width: controller ? controller.popupRect.width : 0
    height: controller ? controller.popupRect.height : 0
    z: 20

    // A soft shadow, 8 below, fading out over 18.
    Repeater {
        model: 6
        Rectangle {
            required property int index
            x: -index * 3
            y: 8 - index * 3
            width: popup.width + index * 6
            height: popup.height + index * 6
            radius: 12 + index * 3
            color: "black"
            opacity: 0.55 / 6 * (1 - index / 6)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "#141722"
        border.width: 1
        border.color: "#2B3042"
    }

    ListView {
        id: list
        objectName: "slashPopupList"
        anchors.fill: parent
        anchors.margins: 1
        topMargin: 5
        bottomMargin: 5
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Rows only for what shows: the list is replaced on every keystroke.
        cacheBuffer: 0
        model: popup.controller ? popup.controller.slashEntries : null
        ScrollBar.vertical: SlimScrollBar {}
        // Every new list starts at its first (highlighted) row, below the top margin, which
        // positionViewAtBeginning() leaves out once the list is longer than the panel; a highlight
        // moved by the keys is kept in view, the last row above the bottom margin.
        function showHighlighted() {
            const row = model ? model.highlightedRow : -1
            if (row <= 0)
                contentY = originY - topMargin
            else if (row === count - 1)
                contentY = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
            else
                positionViewAtIndex(row, ListView.Contain)
        }
        onCountChanged: showHighlighted()
        Connections {
            target: list.model
            function onModelReset() { list.showHighlighted() }
            function onHighlightedRowChanged() { list.showHighlighted() }
        }

        delegate: Item {
            id: row

            required property int index
            required property string prefix
            required property string key
            required property string desc
            required property bool highlighted

            objectName: "slashRow_" + index
            width: ListView.view.width
            height: 35

            Rectangle {
                id: pill
                objectName: "slashRowPill"
                anchors.fill: parent
                anchors.topMargin: 1.5
                anchors.bottomMargin: 1.5
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                radius: 7
                color: row.highlighted ? "#21426F" : hover.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: pill.width - 20

                    Text {
                        id: keyText
                        text: row.prefix + row.key
                        textFormat: Text.PlainText
                        width: Math.min(implicitWidth, parent.width)
                        elide: Text.ElideRight
                        font.pointSize: 13.5 * 0.75
                        font.weight: row.highlighted ? Font.DemiBold : Font.Medium
                        color: row.highlighted ? "#FFFFFF" : "#ECEEF2"
                    }
                    Text {
                        id: separator
                        text: "  ·  "
                        textFormat: Text.PlainText
                        visible: keyText.width < parent.width
                        font.pointSize: 13 * 0.75
                        color: "#6B7388"
                    }
                    Text {
                        text: row.desc
                        textFormat: Text.PlainText
                        width: Math.max(0, parent.width - keyText.width - separator.width)
                        visible: width > 0
                        elide: Text.ElideRight
                        font.pointSize: 13 * 0.75
                        color: row.highlighted ? "#DCE6F8" : "#9DA4B5"
                    }
                }
            }

            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: popup.controller.applySlashRow(row.index)
            }
        }
    }
}
