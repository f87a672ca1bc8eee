import QtQuick
import QtQuick.Window
import QuilletShare

// The share helper's window: a dimmed backdrop with one card in the middle. Every text,
// visibility and the button colour come from the controller's state.
Window {
    id: window

    required property ShareViewController controller

    width: 384
    height: 420
    minimumWidth: 260
    minimumHeight: 320
    visible: true
    title: "Save to Quillet"
    color: Qt.rgba(0, 0, 0, 0.72)

    onVisibleChanged: if (visible) window.controller.viewDidAppear()
    onClosing: window.controller.dismissExtension()

    Item {
        id: root
        anchors.fill: parent
        focus: true

        Keys.onEscapePressed: window.controller.dismissExtension()
        Keys.onReturnPressed: confirmFromKeyboard()
        Keys.onEnterPressed: confirmFromKeyboard()

        function confirmFromKeyboard() {
            if (window.controller.primaryVisible && window.controller.primaryEnabled)
                window.controller.onConfirmTap()
        }

        Rectangle {
            id: card
            objectName: "card"
            anchors.centerIn: parent
            width: Math.max(0, Math.min(parent.width - 44, 340))
            height: content.implicitHeight + 20 + 14
            color: Qt.rgba(0.075, 0.082, 0.11, 1)
            radius: 20
            border.width: 1
            border.color: Qt.rgba(0.16, 0.18, 0.24, 1)

            Column {
                id: content
                x: 18
                y: 20
                width: card.width - 36
                spacing: 12

                Text {
                    objectName: "titleLabel"
                    width: parent.width
                    text: "Save to Quillet"
                    color: "#FFFFFF"
                    font.pixelSize: 16
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                Item {
                    width: parent.width
                    height: spinner.height
                    visible: window.controller.spinnerVisible

                    ActivitySpinner {
                        id: spinner
                        objectName: "spinner"
                        anchors.horizontalCenter: parent.horizontalCenter
                        color: Qt.rgba(0.26, 0.52, 0.96, 1)
                        running: parent.visible
                    }
                }

                Rectangle {
                    objectName: "previewCard"
                    width: parent.width
                    height: previewLines.implicitHeight + 24
                    visible: window.controller.previewVisible
                    color: Qt.rgba(0.10, 0.11, 0.15, 1)
                    radius: 14
                    border.width: 1
                    border.color: Qt.rgba(0.18, 0.20, 0.27, 1)

                    Column {
                        id: previewLines
                        x: 14
                        y: 12
                        width: parent.width - 28
                        spacing: 4

                        Text {
                            objectName: "nameLabel"
                            width: parent.width
                            text: window.controller.previewName
                            textFormat: Text.PlainText
                            color: "#FFFFFF"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "phoneLabel"
                            width: parent.width
                            text: window.controller.previewPhone
                            textFormat: Text.PlainText
                            color: Qt.rgba(0.59, 0.56, 0.69, 1)
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                    }
                }

                Text {
                    objectName: "hintLabel"
                    width: parent.width
                    text: window.controller.hintText
                    textFormat: Text.PlainText
                    color: Qt.rgba(0.58, 0.60, 0.66, 1)
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                ShareButton {
                    objectName: "primaryButton"
                    width: parent.width
                    height: 44
                    visible: window.controller.primaryVisible
                    enabled: window.controller.primaryEnabled
                    text: window.controller.primaryTitle
                    fill: window.controller.primaryColor
                    textColor: "#FFFFFF"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    cornerRadius: 13
                    onClicked: window.controller.onConfirmTap()
                }

                ShareButton {
                    objectName: "cancelButton"
                    width: parent.width
                    height: 36
                    visible: window.controller.cancelVisible
                    text: window.controller.cancelTitle
                    textColor: Qt.rgba(0.72, 0.74, 0.80, 1)
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    cornerRadius: 10
                    onClicked: window.controller.dismissExtension()
                }
            }
        }
    }
}
