import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"
import "../common"

// Creates a goal or edits one: name, keywords and one of the eight colours. The presenter closes
// the sheet on dismiss(); a submit the store refused keeps it open with what was typed.
Rectangle {
    id: sheet

    // A goal map, or null for a new goal.
    property var goal: null
    property int defaultPaletteIdx: 0
    readonly property alias editor: editor

    signal dismiss()

    // A new goal starts with its name: the caret waits there.
    function takeKeyboard() { titleField.forceActiveFocus() }

    color: Theme.qlBgCanvas
    implicitWidth: 430
    implicitHeight: 600

    GoalEditorModel {
        id: editor
        store: AppStore
        goal: sheet.goal
        defaultPaletteIdx: sheet.defaultPaletteIdx
        onDismissRequested: sheet.dismiss()
    }

    component Section: Column {
        id: section
        property string header
        property string footer
        default property alias content: card.data
        property real cardHeight: 44
        width: parent ? parent.width : 0
        spacing: 6
        Text {
            textFormat: Text.PlainText
            x: 16
            text: section.header.toUpperCase()
            color: Theme.qlInkMuted
            font.pixelSize: 12
        }
        Rectangle {
            id: card
            width: parent.width
            height: section.cardHeight
            radius: 10
            color: Theme.qlCard
        }
        Text {
            textFormat: Text.PlainText
            visible: section.footer !== ""
            x: 16
            width: parent.width - 32
            text: section.footer
            wrapMode: Text.WordWrap
            color: Theme.qlInkDim
            font.pixelSize: 12
        }
    }

    component Field: TextField {
        anchors.fill: parent
        leftPadding: 16
        rightPadding: 16
        background: null
        placeholderTextColor: Theme.qlInkDim
        color: Theme.qlInkStrong
        selectionColor: Theme.qlAccent
        font.pixelSize: 16
    }

    SheetNavBar {
        id: bar
        title: editor.navigationTitle
        leadingName: "goalEditorClose"
        leadingTint: Theme.qlAccent
        trailingTitle: editor.confirmTitle
        trailingName: "goalEditorSubmit"
        trailingEnabled: editor.canSubmit
        onLeadingClicked: sheet.dismiss()
        onTrailingClicked: editor.submit()
    }

    Flickable {
        id: fields
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: form.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        FocusInView { flickable: fields }

        Column {
            id: form
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 22

            Section {
                header: "Goal Name"
                footer: "Keep 3–5 active Goals. Matching keywords auto-tag new items."
                Field {
                    id: titleField
                    objectName: "goalTitleField"
                    placeholderText: "e.g. Project Tarn, Q4 Launch..."
                    text: editor.title
                    onTextEdited: editor.title = text
                }
            }

            Section {
                header: "Keywords (comma-separated)"
                Field {
                    objectName: "goalKeywordsField"
                    placeholderText: "e.g. tarn, launch, infra"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: editor.keywordsText
                    onTextEdited: editor.keywordsText = text
                }
            }

            Section {
                header: "Color"
                cardHeight: grid.height + 24
                Grid {
                    id: grid
                    x: 12
                    y: 12
                    width: parent.width - 24
                    columns: 4
                    rowSpacing: 10
                    columnSpacing: 10
                    Repeater {
                        id: swatches
                        model: editor.palettes
                        delegate: QuilletButton {
                            id: swatch
                            required property var modelData
                            required property int index
                            readonly property bool selected: editor.paletteIdx === index
                            objectName: "swatch_" + index
                            width: (grid.width - 3 * grid.columnSpacing) / 4
                            height: 36
                            focusPolicy: Qt.TabFocus
                            Accessible.name: modelData.name
                            onClicked: editor.paletteIdx = index
                            // The arrows move between the swatches as they stand in the grid.
                            function focusSwatch(event, by) {
                                const next = swatches.itemAt(index + by)
                                event.accepted = !!next
                                if (next) next.forceActiveFocus(by > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                            }
                            Keys.onLeftPressed: event => focusSwatch(event, -1)
                            Keys.onRightPressed: event => focusSwatch(event, 1)
                            Keys.onUpPressed: event => focusSwatch(event, -grid.columns)
                            Keys.onDownPressed: event => focusSwatch(event, grid.columns)
                            FocusRing { control: swatch; controlRadius: 10 }
                            background: null
                            contentItem: Item {
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 10
                                    gradient: Gradient {
                                        orientation: Gradient.Horizontal
                                        GradientStop { position: 0.0; color: swatch.modelData.top }
                                        GradientStop { position: 0.5; color: swatch.modelData.glow }
                                        GradientStop { position: 1.0; color: swatch.modelData.bot }
                                    }
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 10
                                    color: "transparent"
                                    border.width: swatch.selected ? 2 : 1
                                    border.color: swatch.selected ? "white" : "#2D3140"
                                }
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 9
                                    height: 9
                                    radius: 4.5
                                    color: swatch.modelData.acc
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
