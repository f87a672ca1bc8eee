import QtQuick
import QtQuick.Controls
import Quillet
import "../../kit"

// The format keys under the body while it has the keyboard: a sideways-scrolling row of eleven
// keys and a fixed key that puts the keyboard away. It only reports the key; the input
// controller carries it out. A click leaves the focus in the body, so it keeps its caret and
// selection. The keys come after the body in the Tab order, each with its ring and a hint with its
// name and keys; folded away while neither the body nor a key has the keyboard, they stay in the
// Tab order, so Shift+Tab from below comes back through them as Tab went.
Item {
    id: bar

    // Whether the body has the keyboard.
    property bool bodyFocused: false
    readonly property bool keyFocused: {
        for (let at = Window.activeFocusItem; at; at = at.parent)
            if (at === bar) return true
        return false
    }
    readonly property bool shown: bodyFocused || keyFocused

    signal format(string key)
    signal dismissKeyboard()

    // What each key shows: text in its font, or a symbol of the icon painter; its hint.
    readonly property var keys: [
        { key: "slash", text: "/", color: "#7D9EC2", size: 15, weight: Font.Bold, hint: "Commands \u00B7 /" },
        // The paperclip is drawn: desktops often have no colour emoji font.
        { key: "attach", symbol: "paperclip", color: "#D0D4E0", hint: "Attach File" },
        { key: "kontak", symbol: "person.crop.circle", color: "#968EB0", hint: "Contact" },
        { key: "lokasi", symbol: "mappin.and.ellipse", color: "#7D9EC2", hint: "Location" },
        { key: "check", text: "\u2610", color: "#D0D4E0", size: 15, weight: Font.Normal,
          hint: "Checklist \u00B7 Ctrl+Return ticks the line" },
        { key: "bullet", text: "\u2022", color: "#D0D4E0", size: 18, weight: Font.Bold, hint: "Bullet List" },
        { key: "h2", text: "H", color: "#D0D4E0", size: 13.5, weight: Font.Bold, hint: "Heading" },
        { key: "bold", text: "B", color: "#D0D4E0", size: 13.5, weight: Font.ExtraBold, hint: "Bold \u00B7 Ctrl+B" },
        { key: "italic", text: "I", color: "#D0D4E0", size: 14, weight: Font.Normal, italic: true,
          hint: "Italic \u00B7 Ctrl+I" },
        { key: "code", text: "<>", color: "#D0D4E0", size: 12, weight: Font.Medium, mono: true, hint: "Code" },
        { key: "rapi", text: "\u2726", color: "#7D9EC2", size: 13.5, weight: Font.DemiBold, hint: "Tidy" }
    ]

    objectName: "canvasAccessoryBar"
    implicitHeight: 44
    height: shown ? implicitHeight : 0
    clip: true

    Rectangle {
        id: surface
        width: parent.width
        height: bar.implicitHeight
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
            // The row's own padding makes the 10 up, room for the first key's ring.
            anchors.leftMargin: 10 - keyRow.leftPadding
            anchors.right: dismiss.left
            anchors.rightMargin: 6 - keyRow.rightPadding
            height: parent.height
            contentWidth: keyRow.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            // A key the keyboard reaches is scrolled whole into sight, ring and all.
            function show(key) {
                const left = key.x - keyRow.leftPadding
                const right = key.x + key.width + keyRow.rightPadding
                if (left < contentX)
                    contentX = left
                else if (right > contentX + width)
                    contentX = Math.min(right - width, Math.max(0, contentWidth - width))
            }

            Row {
                id: keyRow
                height: scroller.height
                spacing: 6
                leftPadding: 3
                rightPadding: 3

                Repeater {
                    model: bar.keys
                    delegate: QuilletButton {
                        id: keyButton
                        required property var modelData
                        objectName: modelData.key
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.name: modelData.hint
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
                        FocusRing {
                            control: keyButton
                            controlRadius: 10
                        }
                        KeyHint {
                            control: keyButton
                            text: keyButton.modelData.hint
                        }
                        onActiveFocusChanged: if (activeFocus) scroller.show(keyButton)
                        onClicked: bar.format(modelData.key)
                    }
                }
            }
        }

        QuilletButton {
            id: dismiss
            objectName: "dismissKeyboard"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 34
            Accessible.name: "Done Editing"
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
            FocusRing {
                control: dismiss
                controlRadius: 8
            }
            KeyHint {
                control: dismiss
                text: "Done Editing"
            }
            // From the keyboard the focus goes on to what follows, as Tab would take it.
            onClicked: {
                const next = dismiss.activeFocus ? dismiss.nextItemInFocusChain(true) : null
                bar.dismissKeyboard()
                if (next && next !== dismiss) next.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }
}
