import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// One attachment of the strip under the body: a paperclip and the underlined file name in the link
// colour. A click opens it; right click or a long press offers "Open" and "Delete".
QuilletButton {
    id: chip

    property string attachmentId
    property string fileName
    property CanvasAttachmentController controller

    // To be deleted from its menu by keys: the strip puts the keyboard on a neighbour.
    signal deletedByKeys()

    objectName: "stripChip_" + fileName
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    padding: 4
    Accessible.name: fileName
    background: PointerFeedback { control: chip; radius: 6 }
    contentItem: Row {
        spacing: 5
        QuilletVectorIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "paperclip"
            size: 11
            color: Theme.qlDoffLink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.fileName
            textFormat: Text.PlainText
            maximumLineCount: 1
            color: Theme.qlDoffLink
            font.pixelSize: 13
            font.weight: Font.Medium
            font.underline: true
        }
    }
    FocusRing { control: chip; controlRadius: 6 }

    onClicked: if (controller) controller.openAttachmentById(attachmentId)
    ContextMenuArea { onMenuRequested: menu.popupAt(chip) }

    QuilletMenu {
        id: menu
        objectName: "stripChipMenu_" + chip.fileName
        MenuLabel {
            objectName: "stripChipOpen"
            title: "Open"
            symbol: "doc"
            onTriggered: chip.controller.openAttachmentById(chip.attachmentId)
        }
        MenuLabel {
            objectName: "stripChipDelete"
            title: "Delete"
            symbol: "trash"
            destructive: true
            onTriggered: {
                // The menu has given the keyboard back to the chip by now, when it had it.
                // (Told first: the strip acts once the chip is gone.)
                if (chip.visualFocus) chip.deletedByKeys()
                chip.controller.deleteStripAttachment(chip.attachmentId)
            }
        }
    }
}
