import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The quick-capture area at the bottom of the home screen: mention strip, live chips, the
// Note/Task toggle and the input capsule with its waiting toggle and send button.
Item {
    id: composerArea

    required property ComposerModel composer

    // The keyboard, with the ring, as Tab would bring it.
    function takeKeyboard() {
        field.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitHeight: stack.implicitHeight + 4

    Column {
        id: stack
        y: 4
        width: parent.width
        spacing: 10

        ComposerMentionStrip {
            objectName: "mentionStrip"
            width: parent.width
            composer: composerArea.composer
        }

        LivePreviewChips {
            objectName: "liveChips"
            width: parent.width
            // An empty row takes no room (nor the stack's spacing).
            visible: composerArea.composer.showChips && composerArea.composer.chips.count > 0
            composer: composerArea.composer
            afterLast: field
        }

        CenteredModeToggle {
            objectName: "modeToggle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 164
            height: 34
            composer: composerArea.composer
        }

        // The capsule, 16 in from the sides and 10 above the bottom.
        Item {
            width: parent.width
            implicitHeight: capsule.height + 10

            Rectangle {
                id: capsule
                objectName: "inputCapsule"
                x: 16
                width: parent.width - 32
                height: Math.max(54, field.implicitHeight + 16)
                radius: 27
                color: Theme.qlInputPill
                border.width: 1
                border.color: composerArea.composer.capsuleStrokeColor

                // The field has no visualFocus of its own: the capsule shows the ring when Tab
                // brought the focus there.
                FocusRing {
                    objectName: "composerFocusRing"
                    controlRadius: capsule.radius
                    shown: field.activeFocus
                           && (field.focusReason === Qt.TabFocusReason || field.focusReason === Qt.BacktabFocusReason)
                }

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 18
                    anchors.rightMargin: 8
                    spacing: 8

                    TextField {
                        id: field
                        objectName: "composerField"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - waitingToggle.width - sendButton.width - 2 * parent.spacing
                        padding: 0
                        background: null
                        color: "white"
                        font.pixelSize: 15
                        placeholderText: composerArea.composer.placeholder
                        placeholderTextColor: "#7E8088"
                        selectByMouse: true
                        text: composerArea.composer.composerText
                        onTextEdited: composerArea.composer.composerText = text
                        onAccepted: composerArea.composer.submit()
                        // A menu or sheet over the screen (or another window) holds the keys only
                        // for a while: the field keeps its focus and gets the keys back when it
                        // closes, so the composer stays up meanwhile, unless what was chosen there
                        // put it down.
                        onActiveFocusChanged: if (activeFocus || !focus) composerArea.composer.composerFocused = activeFocus
                        onFocusChanged: if (!focus) composerArea.composer.composerFocused = false
                        // Escape puts the field down and keeps what was typed.
                        Keys.onEscapePressed: composerArea.composer.composerFocused = false
                    }

                    QuilletButton {
                        id: waitingToggle
                        objectName: "waitingToggle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        height: 30
                        padding: 0
                        focusPolicy: Qt.TabFocus
                        hoverEnabled: true
                        Accessible.name: "Waiting"
                        onClicked: composerArea.composer.toggleWaiting()
                        background: null
                        contentItem: Item {
                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                visible: composerArea.composer.quickWaiting
                                color: Theme.qlAccent
                                opacity: 0.18
                            }
                            PointerFeedback {
                                control: waitingToggle
                                radius: width / 2
                            }
                            QuilletVectorIcon {
                                anchors.centerIn: parent
                                width: 17
                                height: 17
                                name: "clock"
                                color: composerArea.composer.waitingIconColor
                            }
                        }
                        FocusRing {
                            control: waitingToggle
                            controlRadius: width / 2
                        }
                    }

                    QuilletButton {
                        id: sendButton
                        objectName: "sendButton"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 38
                        height: 38
                        padding: 0
                        focusPolicy: Qt.TabFocus
                        hoverEnabled: true
                        Accessible.name: "Send"
                        onClicked: composerArea.composer.pressSend()
                        background: null
                        contentItem: Item {
                            Rectangle {
                                objectName: "sendCircle"
                                anchors.fill: parent
                                radius: width / 2
                                color: composerArea.composer.sendCircleColor
                                PointerFeedback {
                                    control: sendButton
                                    radius: width / 2
                                }
                            }
                            QuilletVectorIcon {
                                objectName: "sendIcon"
                                anchors.centerIn: parent
                                width: 17
                                height: 17
                                name: composerArea.composer.sendIcon
                                color: composerArea.composer.sendIconColor
                            }
                        }
                        // Apart from the accent fill, so the ring reads as a ring.
                        FocusRing {
                            control: sendButton
                            controlRadius: width / 2
                            gap: 4
                        }
                    }
                }
            }
        }
    }

    // The field's keyboard focus follows the model both ways.
    Connections {
        target: composerArea.composer
        function onComposerFocusedChanged() {
            if (composerArea.composer.composerFocused && !field.activeFocus)
                field.forceActiveFocus();
            else if (!composerArea.composer.composerFocused && field.focus)
                field.focus = false;
        }
    }
}
