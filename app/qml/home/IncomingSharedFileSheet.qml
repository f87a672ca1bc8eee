import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"
import "../common"

// The sheet for a file opened with the app: attach it to an item picked from a search, or make a
// new task or note that carries it. The presenter closes the sheet on dismiss(); done() follows
// with the id of the item that now carries the file. When the store failed, the sheet stays as it
// is for another try. "Cancel" drops the hand-over and dismisses without done().
// Half-point sizes are given as points (three quarters of a logical pixel); pixel sizes are whole.
Rectangle {
    id: sheet

    // The store's IncomingSharedFile.
    property var incoming
    readonly property alias sheetModel: sheetModel

    signal dismiss()
    signal done(string itemId)

    color: Theme.qlBgCanvas
    implicitWidth: 430
    implicitHeight: 600

    IncomingFileSheetModel {
        id: sheetModel
        store: AppStore
        incoming: sheet.incoming
        onDismissRequested: sheet.dismiss()
        onDone: (item) => sheet.done(item ? item.id : "")
    }

    component FieldBackground: Rectangle {
        radius: 11
        color: "#13151C"
    }

    component KindChip: QuilletButton {
        id: chip
        required property string kind
        readonly property bool selected: sheetModel.newKind === kind
        implicitWidth: chipLabel.implicitWidth + 28
        implicitHeight: chipLabel.implicitHeight + 14
        onClicked: sheetModel.newKind = kind
        FocusRing { control: chip; controlRadius: chip.height / 2 }
        background: Rectangle {
            radius: height / 2
            color: chip.selected ? Qt.rgba(Theme.qlAccent.r, Theme.qlAccent.g, Theme.qlAccent.b, 0.24) : "#14161E"
            border.width: 1
            border.color: chip.selected ? Theme.qlAccent : "#252836"
        }
        contentItem: Text {
            id: chipLabel
            textFormat: Text.PlainText
            text: chip.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: chip.selected ? "white" : Theme.qlInkMuted
            font.pixelSize: 13
            font.weight: chip.selected ? Font.DemiBold : Font.Medium
        }
    }

    component SegmentButton: QuilletButton {
        id: segment
        required property int value
        readonly property bool selected: sheetModel.mode === value
        implicitHeight: 30
        onClicked: sheetModel.mode = value
        FocusRing { control: segment; controlRadius: 7 }
        background: Rectangle {
            radius: 7
            color: segment.selected ? "#2C2F3A" : "transparent"
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: segment.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: segment.selected ? Theme.qlInkStrong : Theme.qlInkMuted
            font.pixelSize: 13
            font.weight: Font.Medium
        }
    }

    Column {
        id: column
        x: 18
        y: 18
        width: sheet.width - 36
        height: sheet.height - 18
        spacing: 14

        // Header: the file and its size, and Cancel.
        Row {
            width: parent.width
            spacing: 10
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 10
                color: "#161924"
                border.width: 1
                border.color: "#262B3A"
                QuilletVectorIcon {
                    anchors.centerIn: parent
                    size: 16
                    name: "paperclip"
                    color: Theme.qlDoffLink
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 36 - cancelButton.width - 20
                spacing: 2
                Text {
                    objectName: "fileNameText"
                    width: parent.width
                    text: sheetModel.fileName
                    textFormat: Text.PlainText
                    color: Theme.qlInkStrong
                    font.pointSize: 14.5 * 0.75
                    font.weight: Font.DemiBold
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "sizeText"
                    text: sheetModel.sizeText
                    color: Theme.qlInkDim
                    font.pixelSize: 12
                }
            }
            FlatTextButton {
                id: cancelButton
                objectName: "cancelButton"
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                tint: Theme.qlInkMuted
                font.pointSize: 13.5 * 0.75
                font.weight: Font.Medium
                padding: 4
                onClicked: sheetModel.cancel()
            }
        }

        // The segmented picker.
        Rectangle {
            width: parent.width
            height: 34
            radius: 9
            color: "#16181F"
            Row {
                anchors.fill: parent
                anchors.margins: 2
                // The arrows go from one segment to the other.
                SegmentButton {
                    id: attachSegment
                    objectName: "modeAttach"
                    width: parent.width / 2
                    value: 0
                    text: "Attach"
                    Keys.onRightPressed: event => {
                        event.accepted = true
                        newItemSegment.forceActiveFocus(Qt.TabFocusReason)
                    }
                }
                SegmentButton {
                    id: newItemSegment
                    objectName: "modeNewItem"
                    width: parent.width / 2
                    value: 1
                    text: "New Item"
                    Keys.onLeftPressed: event => {
                        event.accepted = true
                        attachSegment.forceActiveFocus(Qt.BacktabFocusReason)
                    }
                }
            }
        }

        // Attach: search and the recent or matching items.
        Column {
            objectName: "attachPart"
            visible: sheetModel.mode === 0
            width: parent.width
            height: column.height - y
            spacing: 14

            FieldBackground {
                width: parent.width
                height: searchField.implicitHeight + 18
                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24
                    spacing: 8
                    QuilletVectorIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 14
                        name: "search"
                        color: Theme.qlInkDim
                    }
                    TextField {
                        id: searchField
                        objectName: "searchField"
                        width: parent.width - 22
                        padding: 0
                        background: null
                        placeholderText: "Search tasks or notes..."
                        placeholderTextColor: Theme.qlInkDim
                        color: Theme.qlInkStrong
                        font.pixelSize: 14
                        text: sheetModel.searchText
                        onTextEdited: sheetModel.searchText = text
                        // Down goes on to the rows under the search.
                        Keys.onDownPressed: event => {
                            results.positionViewAtIndex(0, ListView.Beginning)
                            const first = results.itemAtIndex(0)
                            event.accepted = !!first
                            if (first) first.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                }
            }

            ListView {
                id: results
                objectName: "attachList"
                width: parent.width
                height: parent.height - y
                clip: true
                spacing: 6
                model: sheetModel.results
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: QuilletButton {
                    id: attachRow
                    required property int index
                    required property var modelData
                    objectName: "attachRow_" + modelData.id
                    width: ListView.view.width
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 10
                    bottomPadding: 10
                    onClicked: sheetModel.attach(modelData.id)
                    // Tab, Shift+Tab and the arrows go on to the next row, also one the list has
                    // not made yet; Up from the first row back to the search.
                    readonly property ListRowKeys rowKeys: ListRowKeys {
                        row: attachRow
                        index: attachRow.index
                        aboveFirst: searchField
                    }
                    background: Rectangle {
                        radius: 11
                        color: "#121319"
                        PointerFeedback { control: attachRow; radius: parent.radius }
                        // Inside the row: the list clips what reaches past it.
                        FocusRing { control: attachRow; gap: 0; controlRadius: 11 }
                    }
                    contentItem: Row {
                        spacing: 10
                        QuilletVectorIcon {
                            objectName: "kindIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            size: 14
                            name: attachRow.modelData.icon
                            color: attachRow.modelData.iconColor
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 14 - 13 - 20
                            spacing: 2
                            Text {
                                width: parent.width
                                text: attachRow.modelData.title
                                textFormat: Text.PlainText
                                color: Theme.qlInkStrong
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: attachRow.modelData.dateLabel
                                color: Theme.qlInkDim
                                font.pointSize: 11.5 * 0.75
                            }
                        }
                        QuilletVectorIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 13
                            name: "chevron_right"
                            color: Theme.qlInkDim
                        }
                    }
                }

                Text {
                    objectName: "emptyText"
                    visible: results.count === 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 24
                    text: "No items yet. Switch to New Item."
                    color: Theme.qlInkDim
                    font.pixelSize: 13
                }
            }
        }

        // New item: title, kind and "Save & Open".
        Column {
            objectName: "newItemPart"
            visible: sheetModel.mode === 1
            width: parent.width
            spacing: 12

            FieldBackground {
                width: parent.width
                height: titleField.implicitHeight + 22
                TextField {
                    id: titleField
                    objectName: "titleField"
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24
                    padding: 0
                    background: null
                    placeholderText: "Title..."
                    placeholderTextColor: Theme.qlInkDim
                    color: Theme.qlInkStrong
                    font.pointSize: 15.5 * 0.75
                    font.weight: Font.DemiBold
                    text: sheetModel.newTitle
                    onTextEdited: sheetModel.newTitle = text
                }
            }

            Row {
                spacing: 8
                KindChip {
                    objectName: "kindChipTask"
                    kind: "task"
                    text: "Task"
                }
                KindChip {
                    objectName: "kindChipNote"
                    kind: "note"
                    text: "Note"
                }
            }

            QuilletButton {
                id: saveButton
                objectName: "saveAndOpenButton"
                width: parent.width
                text: "Save & Open"
                topPadding: 12
                bottomPadding: 12
                onClicked: sheetModel.saveAndOpen()
                background: Rectangle {
                    radius: 12
                    color: Theme.qlAccent
                    PointerFeedback { control: saveButton; radius: parent.radius }
                }
                // Clear of the accent fill, or the ring would only make the button look wider.
                FocusRing { control: saveButton; controlRadius: 12; gap: 4 }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: saveButton.text
                    horizontalAlignment: Text.AlignHCenter
                    color: "white"
                    font.pointSize: 14.5 * 0.75
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
