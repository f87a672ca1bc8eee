import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet
import "../kit"
import "../home"

// The full-screen editor of one item: top bar, title, the date with the chips of fields the body
// does not carry, the body, and the strip of attachments the body does not place inline. All
// state and every write live in the view model; this file lays out and binds.
Item {
    id: canvas

    // The item as the home screen shows it; only its id is used, the model reads the item itself.
    property var item: null

    signal dismiss()

    // The cover closing (back, Escape) writes what is still pending.
    function flush() { vm.disappear() }

    BlankCanvasViewModel {
        id: vm
        objectName: "canvasViewModel"
        store: AppStore
        itemId: canvas.item ? canvas.item.id : ""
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
                objectName: "canvasClose"
                icon: "chevron_left"
                size: 36
                iconSize: 16
                color: "#E2E4E9"
                label: "Back"
                onClicked: {
                    vm.disappear()
                    canvas.dismiss()
                }
            }
            Item { Layout.fillWidth: true }
            AttachmentLoadingIndicator {
                objectName: "canvasAttachmentLoading"
                visible: vm.attachments.loadingAttachmentId !== ""
            }
            CircleIconButtonView {
                objectName: "canvasAutoFormat"
                icon: "sparkle_outline"
                size: 34
                iconSize: 15
                color: "#A8C7FA"
                label: "Auto-format"
                onClicked: vm.requestAutoFormat()
            }
            CircleIconButtonView {
                objectName: "canvasDelete"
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

        CanvasTitleTextView {
            objectName: "canvasTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 4
            boundText: vm.titleText
            onEdited: text => vm.titleText = text
            onSubmit: vm.submitTitle()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 4
            Layout.bottomMargin: 10
            spacing: 10

            Text {
                objectName: "canvasDate"
                text: vm.dateText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.qlInkDim
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: vm.dateSheet.openDateSheet() }
            }
            Flickable {
                Layout.fillWidth: true
                Layout.preferredHeight: chipRow.implicitHeight
                contentWidth: chipRow.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: chipRow
                    spacing: 8
                    Repeater {
                        model: vm.headerChips
                        delegate: Text {
                            id: chip
                            required property int index
                            required property var model
                            objectName: "canvasChip_" + index
                            text: model.text
                            textFormat: Text.PlainText
                            color: model.color
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            font.underline: model.underline
                            function openMenu() {
                                if (model.action === "person")
                                    personMenu.openFor(model.targetId, vm.personChipMenu(model.targetId), chip)
                            }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            TapHandler {
                                acceptedButtons: Qt.LeftButton
                                onTapped: vm.tapHeaderChip(chip.model.action, chip.model.targetId)
                                onLongPressed: chip.openMenu()
                            }
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: chip.openMenu()
                            }
                        }
                    }
                }
            }
        }

        RichCanvasTextView {
            id: body
            objectName: "canvasBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            markdownText: vm.bodyText
            placeholder: "Write anything, type / for commands…"
            pendingAction: vm.pendingEditorAction
            onMarkdownEdited: markdown => vm.bodyText = markdown
            onPendingActionPerformed: vm.pendingEditorAction = undefined
            Component.onCompleted: vm.attachEditor(coordinator)
        }

        Rectangle {
            objectName: "canvasAttachmentStrip"
            visible: vm.unembeddedAttachments.length > 0
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 52 : 0
            color: Theme.qlBgCanvas
            Rectangle {
                width: parent.width
                height: 1
                color: "#181A22"
            }
            ListView {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                orientation: ListView.Horizontal
                spacing: 14
                clip: true
                model: vm.unembeddedAttachments
                delegate: AttachmentStripChip {
                    required property var modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    attachmentId: modelData.id
                    fileName: modelData.fileName
                    controller: vm.attachments
                }
            }
        }
    }

    CanvasAttachmentPresentations {
        objectName: "canvasAttachmentPresentations"
        canvasModel: vm
    }

    PersonPillMenu {
        id: personMenu
        onEntryChosen: (personId, key) => vm.runPersonChipMenuEntry(personId, key)
    }

    PresentationPopup {
        id: personEditor
        objectName: "canvasPersonEditor"
        kind: "sheet"
        property var fields: ({})
        content: PersonEditorSheet {
            person: personEditor.fields
            initialName: ""
            onSaved: vm.rereadItem()
            onDismiss: personEditor.close()
        }
    }

    Connections {
        target: vm
        function onEditPersonRequested(person) {
            personEditor.fields = person
            personEditor.open()
        }
    }
}
