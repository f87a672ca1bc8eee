import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// One task: checkbox, title with its facts line, the pills strip and the more button. The row
// changes nothing itself; every tap goes out as a signal. `row` is the list model's row.
// Half-point sizes are given as points (three quarters of a logical pixel); pixel sizes are whole.
Item {
    id: taskRow

    property var row

    signal toggleDone()
    signal tapped()
    signal attachmentTapped(string attachmentId)
    signal personTapped()
    signal personMenuRequested(Item anchor)
    signal linkTapped(string url)
    // anchor: the item the menu opens at; null to open it at the pointer.
    signal menuRequested(Item anchor)

    implicitHeight: frame.implicitHeight + 12

    // A right click anywhere on the row opens the item menu; the buttons take only the left button.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: taskRow.menuRequested(null)
    }

    Row {
        id: frame
        x: 14
        y: 6
        width: taskRow.width - 28
        spacing: 11

        AbstractButton {
            id: checkbox
            objectName: "checkbox"
            width: 28
            height: 28
            padding: 0
            focusPolicy: Qt.NoFocus
            background: null
            onClicked: taskRow.toggleDone()
            onPressAndHold: taskRow.menuRequested(null)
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

        Column {
            width: frame.width - checkbox.width - more.width - 2 * frame.spacing
            spacing: 4

            AbstractButton {
                id: titleButton
                objectName: "titleButton"
                width: parent.width
                padding: 0
                topPadding: 3
                focusPolicy: Qt.NoFocus
                background: null
                onClicked: taskRow.tapped()
                onPressAndHold: taskRow.menuRequested(null)
                contentItem: Column {
                    spacing: 3
                    Text {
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

            ItemPillsStrip {
                objectName: "pillsStrip"
                visible: taskRow.row ? taskRow.row.hasPillStrip : false
                width: parent.width
                height: visible ? implicitHeight : 0
                pills: taskRow.row ? taskRow.row.pills : []
                onPersonTapped: taskRow.personTapped()
                onPersonMenuRequested: (anchor) => taskRow.personMenuRequested(anchor)
                onAttachmentTapped: (attachmentId) => taskRow.attachmentTapped(attachmentId)
                onLinkTapped: (url) => taskRow.linkTapped(url)
            }
        }

        MoreButton {
            id: more
            objectName: "moreButton"
            onClicked: taskRow.menuRequested(more)
        }
    }
}
