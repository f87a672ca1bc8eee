import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"
import "../common"

// One person of the contacts screen: the initial, the name over the organisation and number, and
// "WA" for a person with a phone. A click, Space or Return runs the row (WhatsApp, or the editor
// for a person without a number); a right click, a long press or the menu key asks for its menu.
QuilletButton {
    id: row

    required property int index
    required property string personId
    required property string name
    required property string initial
    required property string subtitle
    required property string phone
    // Where Up goes from the first row.
    property Item aboveFirst: null

    signal menuRequested()

    objectName: "personRow_" + personId
    leftPadding: 16
    rightPadding: 16
    topPadding: 6
    bottomPadding: 6
    // The menu key asks for the menu too; it then opens at the row rather than at the pointer.
    ContextMenuArea { onMenuRequested: row.menuRequested() }
    // Tab, Shift+Tab and the arrows go on to the row next to this one, also where the list has
    // not made it yet; Up from the first row back to the search.
    readonly property ListRowKeys rowKeys: ListRowKeys {
        row: row
        index: row.index
        aboveFirst: row.aboveFirst
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            color: row.down ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
        }
        // Inside the row: the list clips what reaches past it.
        FocusRing {
            control: row
            gap: -2
            controlRadius: 8
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.08)
        }
    }
    contentItem: Item {
        implicitHeight: 44
        Row {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 12
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 18
                color: Qt.rgba(Theme.qlDoffMauve.r, Theme.qlDoffMauve.g, Theme.qlDoffMauve.b, 0.18)
                Text {
                    anchors.centerIn: parent
                    text: row.initial
                    textFormat: Text.PlainText
                    color: Theme.qlDoffMauve
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 36 - 12 - (badge.visible ? badge.width + 12 : 0)
                spacing: 2
                Text {
                    width: parent.width
                    text: row.name
                    textFormat: Text.PlainText
                    color: Theme.qlInkStrong
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "personSubtitle"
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
                objectName: "whatsAppBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.phone !== ""
                width: waText.implicitWidth + 16
                height: waText.implicitHeight + 6
                radius: height / 2
                color: Qt.rgba(Theme.qlDoffSage.r, Theme.qlDoffSage.g, Theme.qlDoffSage.b, 0.16)
                Text {
                    id: waText
                    anchors.centerIn: parent
                    text: "WA"
                    color: Theme.qlDoffSage
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
