import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// One note: the note icon in its goal's colour, title with the creation time, the second line,
// the pills strip and the more button. Every tap goes out as a signal. `row` is the list model's row.
// Half-point sizes are given as points (three quarters of a logical pixel); pixel sizes are whole.
Item {
    id: noteRow

    property var row

    signal tapped()
    signal attachmentTapped(string attachmentId)
    signal personTapped()
    signal personMenuRequested(Item anchor)
    signal linkTapped(string url)
    // anchor: the item the menu opens at; null to open it at the pointer.
    signal menuRequested(Item anchor)

    implicitHeight: frame.implicitHeight + 12

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: noteRow.menuRequested(null)
    }

    Row {
        id: frame
        x: 14
        y: 6
        width: noteRow.width - 28
        spacing: 11

        Item {
            id: noteIcon
            width: 28
            height: 28
            QuilletVectorIcon {
                objectName: "noteIcon"
                anchors.centerIn: parent
                size: 17
                name: "note"
                color: noteRow.row ? noteRow.row.noteIconColor : Theme.qlInkMuted
            }
        }

        Column {
            width: frame.width - noteIcon.width - more.width - 2 * frame.spacing
            spacing: 4

            AbstractButton {
                objectName: "titleButton"
                width: parent.width
                padding: 0
                topPadding: 3
                focusPolicy: Qt.NoFocus
                background: null
                onClicked: noteRow.tapped()
                onPressAndHold: noteRow.menuRequested(null)
                contentItem: Column {
                    spacing: 3
                    Item {
                        width: parent.width
                        height: Math.max(title.height, createdTime.height)
                        Text {
                            id: title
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

            ItemPillsStrip {
                objectName: "pillsStrip"
                visible: noteRow.row ? noteRow.row.hasPillStrip : false
                width: parent.width
                height: visible ? implicitHeight : 0
                pills: noteRow.row ? noteRow.row.pills : []
                onPersonTapped: noteRow.personTapped()
                onPersonMenuRequested: (anchor) => noteRow.personMenuRequested(anchor)
                onAttachmentTapped: (attachmentId) => noteRow.attachmentTapped(attachmentId)
                onLinkTapped: (url) => noteRow.linkTapped(url)
            }
        }

        MoreButton {
            id: more
            objectName: "moreButton"
            onClicked: noteRow.menuRequested(more)
        }
    }
}
