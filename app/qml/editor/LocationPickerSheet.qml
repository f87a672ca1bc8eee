import QtQuick
import QtQuick.Controls
import Quillet
import "../common"
import "../kit"

// "Add Location": search places, paste a maps link or coordinates, take the current location, or
// keep the typed text as a label. The choice goes to the canvas (which inserts it and toasts) and
// the sheet asks to close; all rules live in LocationPickerSheetModel.
Rectangle {
    id: sheet

    property CanvasPlaceAndPersonActions actions: null

    signal dismiss()

    color: "#131418"
    implicitWidth: 430
    implicitHeight: 600

    LocationPickerSheetModel {
        id: picker
        actions: sheet.actions
        onCloseRequested: sheet.dismiss()
    }

    // The keyboard opens on the search field.
    function takeKeyboard() { search.field.forceActiveFocus() }

    SheetNavBar {
        id: bar
        title: "Add Location"
        leadingTitle: "Close"
        leadingName: "locationPickerClose"
        leadingTint: Theme.qlInkMuted
        onLeadingClicked: sheet.dismiss()
    }

    Column {
        id: top
        anchors.top: bar.bottom
        anchors.topMargin: 12
        width: parent.width
        spacing: 12

        PickerSearchField {
            id: search
            objectName: "locationSearch"
            width: parent.width
            boxHeight: 42
            iconName: "magnifyingglass"
            fillColor: "#1A1C23"
            strokeColor: "#2B2E3B"
            prompt: "Search places or paste Maps link…"
            text: picker.query
            highlighter: picker
            pageRows: Math.max(1, Math.floor(list.height / 50))
            onEdited: text => picker.query = text
            onSubmitted: picker.submit()
        }

        QuilletButton {
            id: current
            objectName: "currentLocationButton"
            x: 16
            width: parent.width - 32
            height: 40
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            leftPadding: 14
            rightPadding: 14
            onClicked: picker.useCurrentLocation()
            background: Rectangle {
                radius: 10
                color: "#171920"
                PointerFeedback {
                    control: current
                    radius: 10
                }
                FocusRing {
                    control: current
                    controlRadius: 10
                }
            }
            contentItem: Row {
                spacing: 10
                QuilletVectorIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 13
                    name: "location.fill"
                    color: Theme.qlDoffLink
                }
                Text {
                    id: currentLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Current Location"
                    color: Theme.qlInkPrimary
                    font.pointSize: 14 * 0.75
                    font.weight: Font.Medium
                }
                Item {
                    width: Math.max(0, current.availableWidth - 13 - currentLabel.implicitWidth - 30
                                       - status.width)
                    height: 1
                }
                Text {
                    id: status
                    objectName: "gpsStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    width: Math.min(implicitWidth, current.availableWidth / 2)
                    text: picker.search ? picker.search.gpsStatus : ""
                    textFormat: Text.PlainText
                    color: Theme.qlInkDim
                    font.pixelSize: 11
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }

        BusyIndicator {
            objectName: "locationResolving"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: running
            running: !!picker.search && picker.search.isResolving
            width: 24
            height: 24
            palette.dark: Theme.qlDoffLink
        }
    }

    // A column rather than a list view, so Tab walks the rows in the order they are shown. A row
    // is highlighted as what Return in the field chooses while the field has the keyboard.
    Flickable {
        id: list
        objectName: "locationRows"
        anchors.top: top.bottom
        anchors.topMargin: 6
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: rows.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        // The highlight the search field's keys move stays in view; after new rows are laid out.
        function showHighlighted() {
            for (let i = 0; i < rows.children.length; ++i) {
                const row = rows.children[i]
                if (!row.visible || row.highlighted !== true) continue
                if (row.y < contentY) contentY = row.y
                else if (row.y + row.height > contentY + height) contentY = row.y + row.height - height
                return
            }
        }
        Connections {
            target: picker
            function onHighlightedRowChanged() { Qt.callLater(list.showHighlighted) }
        }

        Column {
            id: rows
            width: list.width

            PickerRow {
                objectName: "pastedLocationRow"
                width: rows.width
                visible: picker.hasPastedLocation
                iconName: "map_pin"
                title: picker.pastedLabel
                titleColor: Theme.qlInkStrong
                subtitle: "From Maps link / coords"
                highlighted: picker.pastedHighlighted && search.field.activeFocus
                onClicked: picker.choosePasted()
            }

            Repeater {
                model: picker.search ? picker.search.completions : null
                delegate: PickerRow {
                    required property int index
                    required title
                    required subtitle
                    objectName: "completionRow_" + index
                    width: rows.width
                    iconName: "map_pin"
                    highlighted: index === picker.highlightedCompletion && search.field.activeFocus
                    onClicked: picker.chooseCompletion(index)
                }
            }

            PickerRow {
                objectName: "saveLocationRow"
                width: rows.width
                visible: picker.showSaveRow
                iconName: "map_pin"
                iconColor: Theme.qlInkMuted
                title: picker.saveRowTitle
                subtitle: "Opens in Maps on tap"
                highlighted: picker.saveHighlighted && search.field.activeFocus
                onClicked: picker.chooseSave()
            }
        }
    }
}
