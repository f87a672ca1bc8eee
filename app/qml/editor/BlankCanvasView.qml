import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet
import "body"
import "../common"
import "../kit"
import "../people"

// The full-screen editor of one item: top bar, title, the date with the chips of fields the body
// does not carry, the body, and the strip of attachments the body does not place inline. All
// state and every write live in the view model; this file lays out and binds.
Item {
    id: canvas

    // The item as the home screen shows it; only its id is used, the model reads the item itself.
    property var item: null
    // The home screen's model: its address-book preload feeds the body's mention popup.
    property var home: null
    // Off in tests, so the sheets over the editor open and close at once.
    property bool animated: true


    readonly property BlankCanvasViewModel viewModel: vm

    signal dismiss()

    // The cover closing (or the app quitting) writes what is still pending.
    function flush() { vm.disappear() }
    // Back and Escape: the editor stays open over text it could not store.
    function goBack() { if (vm.leave()) canvas.dismiss() }

    Shortcut {
        objectName: "canvasEscape"
        sequence: "Escape"
        enabled: canvas.visible
        onActivated: canvas.goBack()
    }

    // The opened editor takes the keyboard, caret at the end of the body, so typing goes on at
    // once; an item still loading takes it when it arrives.
    property bool keyboardWanted: false
    function takeKeyboard() {
        keyboardWanted = !vm.loaded
        if (vm.loaded) {
            body.textEdit.forceActiveFocus()
            body.textEdit.cursorPosition = body.textEdit.length
        }
    }
    Connections {
        target: vm
        enabled: canvas.keyboardWanted
        function onItemChanged() { if (vm.loaded) canvas.takeKeyboard() }
    }

    BlankCanvasViewModel {
        id: vm
        objectName: "canvasViewModel"
        store: AppStore
        itemId: canvas.item ? canvas.item.id : ""
        home: canvas.home
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.qlBgCanvas
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            id: header
            objectName: "canvasHeader"
            readonly property string title: vm.titleText
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 8

            CircleIconButtonView {
                id: backButton
                objectName: "canvasClose"
                icon: "chevron_left"
                size: 36
                iconSize: 16
                color: "#E2E4E9"
                label: "Back"
                onClicked: canvas.goBack()
            }
            Item { Layout.fillWidth: true }
            CanvasSpinner {
                objectName: "canvasLoadingAttachment"
                visible: vm.attachments.loadingAttachmentId !== ""
                implicitWidth: 18
                implicitHeight: 18
                color: Theme.qlDoffLink
            }
            CircleIconButtonView {
                objectName: "canvasAutoFormat"
                icon: "sparkle_outline"
                size: 34
                iconSize: 15
                color: "#A8C7FA"
                label: "Auto-format"
                enabled: vm.loaded
                onClicked: vm.requestAutoFormat()
            }
            CircleIconButtonView {
                objectName: "canvasPersonButton"
                enabled: vm.loaded
                icon: "person"
                size: 34
                iconSize: 15
                color: "#C8CCD6"
                label: "Person"
                onClicked: vm.placeAndPersonActions.requestPersonPicker("")
            }
            CircleIconButtonView {
                objectName: "canvasLocationButton"
                enabled: vm.loaded
                icon: "map_pin"
                size: 34
                iconSize: 15
                color: "#C8CCD6"
                label: "Location"
                onClicked: vm.placeAndPersonActions.requestLocationPicker()
            }
            CircleIconButtonView {
                id: attachButton
                objectName: "canvasAttachButton"
                enabled: vm.loaded
                icon: "paperclip"
                size: 34
                iconSize: 15
                color: "#C8CCD6"
                label: "Attach"
                onClicked: attachMenu.popupAt(attachButton)
                ContextMenuArea {
                    control: attachButton.control
                    onMenuRequested: attachMenu.popupAt(attachButton)
                }
                CanvasAttachMenu {
                    id: attachMenu
                    objectName: "canvasAttachMenu"
                    onFiles: vm.attachments.showFileImporter = true
                    onPhotos: vm.attachments.showPhotosPicker = true
                    onCamera: vm.attachments.openCameraIfAvailable()
                }
            }
            CircleIconButtonView {
                id: deleteButton
                objectName: "canvasDelete"
                enabled: vm.loaded
                icon: "trash"
                size: 34
                iconSize: 15
                color: Theme.qlDanger
                label: "Delete"
                onClicked: {
                    vm.deleteItem()
                    canvas.dismiss()
                }
            }
        }

        // Typed text storage refused: it stays here, and says so until a write works; also when no
        // draft on disk could take it either, as then nothing but this window holds it.
        Rectangle {
            objectName: "canvasSaveFailed"
            visible: vm.saveFailed
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 4
            implicitHeight: saveFailedRow.implicitHeight + 16
            radius: 10
            color: Qt.rgba(Theme.qlDanger.r, Theme.qlDanger.g, Theme.qlDanger.b, 0.14)
            border.width: 1
            border.color: Qt.rgba(Theme.qlDanger.r, Theme.qlDanger.g, Theme.qlDanger.b, 0.45)

            RowLayout {
                id: saveFailedRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 12
                Text {
                    objectName: "canvasSaveFailedText"
                    Layout.fillWidth: true
                    text: vm.saveFailedMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.qlInkPrimary
                    font.pixelSize: 12
                }
                FlatTextButton {
                    objectName: "canvasSaveRetry"
                    text: "Retry"
                    tint: Theme.qlAccent
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    onClicked: vm.retrySave()
                }
            }
        }

        CanvasTitleTextView {
            id: title
            objectName: "canvasTitle"
            visible: vm.loaded
            // Tab goes on to the date and the chips under the title, Shift+Tab back to the top bar.
            nextFocusItem: dateButton
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 4
            boundText: vm.titleText
            onEdited: text => vm.titleText = text
            onSubmit: vm.submitTitle()
        }

        RowLayout {
            visible: vm.loaded
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 4
            Layout.bottomMargin: 10
            spacing: 10

            FlatTextButton {
                id: dateButton
                objectName: "canvasDate"
                text: vm.dateText
                tint: Theme.qlInkDim
                font.pixelSize: 12
                onClicked: {
                    presentations.dateByKeyboard = dateButton.visualFocus
                    vm.dateSheet.openDateSheet()
                }
            }
            Flickable {
                id: chipFlick
                // Room around and below the chips for their hover tint and focus ring, which the
                // clip would cut; the negative margins keep the row's place and height.
                readonly property real ringRoom: 6
                Layout.fillWidth: true
                Layout.preferredHeight: chipRow.implicitHeight + 2 * ringRoom
                Layout.topMargin: -ringRoom
                Layout.bottomMargin: -ringRoom
                Layout.leftMargin: -ringRoom
                contentWidth: chipRow.implicitWidth + 2 * ringRoom
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: chipRow
                    x: chipFlick.ringRoom
                    y: chipFlick.ringRoom
                    spacing: 8
                    Repeater {
                        id: headerChips
                        model: vm.headerChips
                        delegate: CanvasHeaderChipButton {
                            id: chip
                            required property int index
                            required property var model
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            objectName: "canvasChip_" + index
                            text: model.text
                            tint: model.color
                            underline: model.underline
                            // A chip cleared by keys leaves the keyboard on the chip in its place,
                            // or on the date once none is left.
                            // (Everything is read first: the chip goes with its names as it is cleared.)
                            onClicked: {
                                const at = chip.index
                                const keyboard = chip.visualFocus
                                const chips = headerChips
                                const focus = rowFocus
                                const fallback = dateButton
                                const before = chips.count
                                vm.tapHeaderChip(chip.model.action, chip.model.targetId)
                                if (keyboard && chips.count < before) focus.afterRemoval(chips, at, fallback)
                            }
                            onMenuRequested: {
                                if (chip.model.action === "person")
                                    personMenu.openFor(chip.model.targetId, vm.personChipMenu(chip.model.targetId), chip)
                            }
                        }
                    }
                }
            }
        }

        RichCanvasTextView {
            id: body
            objectName: "canvasBody"
            visible: vm.loaded
            Layout.fillWidth: true
            Layout.fillHeight: true
            markdownText: vm.bodyText
            placeholder: "Write anything, type / for commands…"
            pendingAction: vm.pendingEditorAction
            onMarkdownEdited: markdown => vm.bodyText = markdown
            onPendingActionPerformed: vm.pendingEditorAction = undefined
            Component.onCompleted: vm.attachEditor(coordinator)
            onTapURL: link => vm.openLink(link.toString())
        }

        // Until the item is found: the top bar and a spinner.
        Item {
            objectName: "canvasLoading"
            visible: !vm.loaded
            Layout.fillWidth: true
            Layout.fillHeight: true
            CanvasSpinner {
                anchors.centerIn: parent
                implicitWidth: 28
                implicitHeight: 28
                color: Theme.qlInkDim
            }
        }

        CanvasAttachmentStrip {
            id: strip
            objectName: "canvasAttachmentStrip"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            model: vm.unembeddedAttachments
            chip: Component {
                AttachmentStripChip {
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    attachmentId: model.id
                    fileName: model.fileName
                    controller: vm.attachments
                    // The file in its place, or the body once none is left.
                    onDeletedByKeys: rowFocus.afterRemoval(strip.chips, index, body.textEdit)
                }
            }
        }
    }

    // Sheets over the editor; each stacks over the cover.
    CanvasAttachmentPresentations {
        id: presentations
        objectName: "canvasAttachmentPresentations"
        canvasModel: vm
        animated: canvas.animated
    }

    RowFocus {
        id: rowFocus
    }

    PersonPillMenu {
        id: personMenu
        onEntryChosen: (personId, key) => vm.runPersonChipMenuEntry(personId, key)
    }

    PresentationPopup {
        id: personEditor
        objectName: "canvasPersonEditor"
        kind: "sheet"
        animated: canvas.animated
        backgroundColor: "#121318"
        property var fields: ({})
        content: PersonEditorSheet {
            person: personEditor.fields
            initialName: ""
            keepsPersonId: true
            onSaved: vm.rereadItem()
            onDismiss: personEditor.close()
        }
    }

    Connections {
        target: vm
        // A version stored elsewhere came in while nothing typed was unsaved.
        function onStoredTextTaken() { title.takeBoundText() }
        function onEditPersonRequested(person) {
            personEditor.fields = person
            personEditor.open()
        }
    }

    CanvasPlaceAndPersonPresentations {
        objectName: "canvasPlaceAndPersonPresentations"
        actions: vm.placeAndPersonActions
        editor: body
        animated: canvas.animated
    }
}
