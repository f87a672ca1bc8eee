import QtQuick
import QtQuick.Controls
import Quillet
import "../../kit"

// The format keys under the body while it has the keyboard: a sideways-scrolling row of eleven
// keys and a fixed key that puts the keyboard away. It only reports the key; the input
// controller carries it out. No key takes the focus, so the body keeps its caret and selection.
Rectangle {
    id: bar

    signal format(string key)
    signal dismissKeyboard()

    // What each key shows: text in its font, or a symbol of the icon painter.
    readonly property var keys: [
        { key: "slash", text: "/", color: "#7D9EC2", size: 15, weight: Font.Bold },
        // The paperclip is drawn: desktops often have no colour emoji font.
        { key: "attach", symbol: "paperclip", color: "#D0D4E0" },
        { key: "kontak", symbol: "person.crop.circle", color: "#968EB0" },
        { key: "lokasi", symbol: "mappin.and.ellipse", color: "#7D9EC2" },
        { key: "check", text: "\u2610", color: "#D0D4E0", size: 15, weight: Font.Normal },
        { key: "bullet", text: "\u2022", color: "#D0D4E0", size: 18, weight: Font.Bold },
        { key: "h2", text: "H", color: "#D0D4E0", size: 13.5, weight: Font.Bold },
        { key: "bold", text: "B", color: "#D0D4E0", size: 13.5, weight: Font.ExtraBold },
        { key: "italic", text: "I", color: "#D0D4E0", size: 14, weight: Font.Normal, italic: true },
        { key: "code", text: "<>", color: "#D0D4E0", size: 12, weight: Font.Medium, mono: true },
        { key: "rapi", text: "\u2726", color: "#7D9EC2", size: 13.5, weight: Font.DemiBold }
    ]

    objectName: "canvasAccessoryBar"
    implicitHeight: 44
    color: "#0A0B0F"

    Rectangle {
        width: parent.width
        height: 0.5
        color: "#1D1F28"
        z: 1
    }

    Flickable {
        id: scroller
        objectName: "canvasAccessoryKeys"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.right: dismiss.left
        anchors.rightMargin: 6
        height: parent.height
        contentWidth: keyRow.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: keyRow
            height: scroller.height
            spacing: 6

            Repeater {
                model: bar.keys
                delegate: AbstractButton {
                    id: keyButton
                    required property var modelData
                    objectName: modelData.key
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    topPadding: 5
                    bottomPadding: 5
                    leftPadding: 10
                    rightPadding: 10
                    background: Rectangle {
                        implicitHeight: 30
                        radius: 10
                        color: "#161820"
                        PointerFeedback {
                            control: keyButton
                            radius: 10
                        }
                    }
                    contentItem: Item {
                        implicitWidth: keyButton.modelData.symbol ? 14 : label.implicitWidth
                        implicitHeight: 20
                        Text {
                            id: label
                            anchors.centerIn: parent
                            visible: !keyButton.modelData.symbol
                            text: keyButton.modelData.text || ""
                            textFormat: Text.PlainText
                            color: keyButton.modelData.color
                            font.pointSize: (keyButton.modelData.size || 13.5) * 0.75
                            font.weight: keyButton.modelData.weight || Font.Normal
                            font.italic: !!keyButton.modelData.italic
                            font.family: keyButton.modelData.mono ? "monospace" : Qt.application.font.family
                        }
                        QuilletVectorIcon {
                            anchors.centerIn: parent
                            visible: !!keyButton.modelData.symbol
                            width: 14
                            height: 14
                            size: 14
                            name: keyButton.modelData.symbol || ""
                            color: keyButton.modelData.color
                        }
                    }
                    onClicked: bar.format(modelData.key)
                }
            }
        }
    }

    AbstractButton {
        id: dismiss
        objectName: "dismissKeyboard"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 34
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        background: PointerFeedback {
            control: dismiss
            radius: 8
        }
        contentItem: Item {
            QuilletVectorIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                size: 20
                name: "keyboard.chevron.compact.down"
                color: "#8E9098"
            }
        }
        onClicked: bar.dismissKeyboard()
    }
}
