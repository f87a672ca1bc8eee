import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The window's address-book question: "Allow Quillet to read the contacts in <folder>?" with
// "Don't Allow" and "Allow". It comes up by itself whenever the store asks; Escape answers
// "Don't Allow". One instance per window.
Popup {
    id: dialog
    objectName: "contactsAccessDialog"
    readonly property FocusReturn focusReturn: FocusReturn { popup: dialog }

    readonly property ContactsAccessDialogModel access: ContactsAccessDialogModel {
        store: AppStore
        onQuestionChanged: {
            if (pending && !dialog.visible) dialog.open()
            else if (!pending && dialog.visible) dialog.close()
        }
    }

    parent: Overlay.overlay
    width: Math.min(320, (parent ? parent.width : 320) - 48)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    // A dialog closed without a choice refuses, so nobody waits on the question for ever.
    onClosed: access.deny()

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    background: Rectangle {
        radius: 14
        color: Theme.qlSurface
        border.width: 1
        border.color: Theme.qlBorderCircle
    }

    contentItem: Column {
        spacing: 18

        Text {
            objectName: "contactsAccessQuestion"
            width: dialog.availableWidth
            text: dialog.access.question
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.qlInkPrimary
            font.pixelSize: 15
            font.weight: Font.Medium
        }

        Row {
            anchors.right: parent.right
            spacing: 22

            FlatTextButton {
                objectName: "contactsAccessDeny"
                text: "Don't Allow"
                tint: Theme.qlInkSecondary
                font.pixelSize: 15
                onClicked: dialog.access.deny()
            }
            FlatTextButton {
                objectName: "contactsAccessAllow"
                text: "Allow"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                onClicked: dialog.access.allow()
            }
        }
    }
}
