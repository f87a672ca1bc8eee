import QtQuick
import QtQuick.Controls
import Quillet
import "../common"
import "../kit"

// The form for a new person or a stored one. The presenter closes the sheet on dismiss();
// saved() comes first, with the person as stored. A save that storage refused keeps the sheet.
Rectangle {
    id: sheet

    // A person map, or null for a new person.
    property var person: null
    property string initialName
    // The person comes from a body token or an item's link: saving keeps it under its id.
    property bool keepsPersonId: false
    readonly property alias editor: editor

    signal saved(var person)
    signal dismiss()

    // A new person starts with the name: the caret waits there.
    function takeKeyboard() { nameBlock.field.forceActiveFocus() }

    color: "#121318"
    implicitWidth: 430
    implicitHeight: 600

    PersonEditorModel {
        id: editor
        store: AppStore
        person: sheet.person
        initialName: sheet.initialName
        keepsPersonId: sheet.keepsPersonId
        onSaved: (stored) => sheet.saved(stored)
        onDismissRequested: sheet.dismiss()
    }

    component FieldBlock: Column {
        id: block
        property string title
        property alias field: input
        property string fieldName
        property string placeholder
        property string value
        property real fontSize: 14.5
        property int hints: Qt.ImhNone
        signal edited(string text)

        width: parent ? parent.width : 0
        spacing: 6
        Text {
            textFormat: Text.PlainText
            text: block.title
            color: Theme.qlInkMuted
            font.pointSize: 11.5 * 0.75
            font.weight: Font.DemiBold
        }
        TextField {
            id: input
            objectName: block.fieldName
            width: parent.width
            leftPadding: 12
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            placeholderText: block.placeholder
            placeholderTextColor: Theme.qlInkDim
            color: "white"
            font.pointSize: block.fontSize * 0.75
            inputMethodHints: block.hints
            text: block.value
            onTextEdited: block.edited(text)
            background: Rectangle {
                radius: 11
                color: "#0B0D12"
                border.width: 1
                border.color: input.activeFocus ? Theme.qlAccent : "#262936"
            }
        }
    }

    SheetNavBar {
        id: bar
        title: editor.title
        leadingName: "personEditorClose"
        leadingTint: Theme.qlInkMuted
        trailingTitle: "Save"
        trailingName: "personEditorSave"
        trailingEnabled: editor.canSave
        onLeadingClicked: sheet.dismiss()
        onTrailingClicked: editor.save()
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
            y: 16
            width: parent.width - 32
            spacing: 14

            FieldBlock {
                id: nameBlock
                title: "Name"
                fieldName: "personName"
                placeholder: "e.g. Arlo Venn"
                fontSize: 15
                value: editor.nameText
                onEdited: (text) => editor.nameText = text
            }
            FieldBlock {
                title: "WhatsApp / Phone"
                fieldName: "personPhone"
                placeholder: "e.g. 0812-3456-7890"
                fontSize: 15
                hints: Qt.ImhDialableCharactersOnly
                value: editor.phoneText
                onEdited: (text) => editor.phoneText = text
            }
            // Pulled up close under the phone field.
            Item {
                visible: editor.whatsAppPreview !== ""
                width: parent.width
                height: preview.implicitHeight - 8
                Text {
                    id: preview
                    objectName: "whatsAppPreview"
                    y: -8
                    text: editor.whatsAppPreview
                    textFormat: Text.PlainText
                    color: Theme.qlDoffSage
                    font.pointSize: 11.5 * 0.75
                }
            }
            FieldBlock {
                title: "Organization (optional)"
                fieldName: "personOrg"
                placeholder: "e.g. Infra Team, Vendor"
                value: editor.orgText
                onEdited: (text) => editor.orgText = text
            }
            FieldBlock {
                title: "Aliases (comma-separated)"
                fieldName: "personAliases"
                placeholder: "e.g. arlo, ar"
                value: editor.aliasesText
                onEdited: (text) => editor.aliasesText = text
            }
            FieldBlock {
                title: "Note (optional)"
                fieldName: "personNote"
                placeholder: "Short note..."
                value: editor.noteText
                onEdited: (text) => editor.noteText = text
            }
        }
    }
}
