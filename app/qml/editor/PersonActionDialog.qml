import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The long-pressed person's actions: "@name", the phone or "No WhatsApp number", and the buttons
// the canvas's actions give, in their order. Escape or a click outside counts as "Cancel".
Popup {
    id: dialog
    objectName: "personActionDialog"
    readonly property FocusReturn focusReturn: FocusReturn { popup: dialog }

    property CanvasPlaceAndPersonActions actions: null

    parent: Overlay.overlay
    width: Math.min(340, (parent ? parent.width : 340) - 32)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height - 24 : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: if (buttons.count > 0) buttons.itemAt(0).forceActiveFocus()
    onClosed: if (actions) actions.showPersonActionDialog = false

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
        topPadding: 14
        bottomPadding: 6

        Text {
            objectName: "personActionTitle"
            width: dialog.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.actions ? dialog.actions.personActionTitle : ""
            textFormat: Text.PlainText
            color: Theme.qlInkStrong
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            objectName: "personActionMessage"
            visible: text !== ""
            width: dialog.width
            topPadding: 3
            bottomPadding: 10
            horizontalAlignment: Text.AlignHCenter
            text: dialog.actions ? dialog.actions.personActionMessage : ""
            textFormat: Text.PlainText
            color: Theme.qlInkDim
            font.pixelSize: 12
        }

        Repeater {
            id: buttons
            model: dialog.actions ? dialog.actions.personActionButtons : []
            delegate: AbstractButton {
                id: choice
                required property var modelData
                objectName: "personAction_" + modelData.key
                width: dialog.width
                height: 44
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                text: modelData.title
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    const key = modelData.key
                    dialog.close()
                    dialog.actions.runPersonAction(key)
                }
                background: Item {
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.qlBorder
                    }
                    PointerFeedback {
                        control: choice
                        anchors.topMargin: 1
                    }
                    FocusRing {
                        control: choice
                        gap: -3
                        controlRadius: 6
                    }
                }
                contentItem: Text {
                    text: choice.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: choice.modelData.destructive ? Theme.qlDanger
                         : choice.modelData.cancel ? Theme.qlInkSecondary : Theme.qlAccent
                    font.pixelSize: 15
                    font.weight: choice.modelData.cancel ? Font.DemiBold : Font.Normal
                }
            }
        }
    }
}
