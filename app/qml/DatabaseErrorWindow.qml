import QtQuick
import QtQuick.Controls
import Quillet
import "kit"

// Shown instead of the app when its database cannot be used; nothing is touched on disk.
ApplicationWindow {
    id: window
    required property string filePath
    required property string message
    // What the user can do, for a damaged file; "" otherwise.
    property string advice: ""
    // The shell line within the advice, set apart so that it reads and copies as one block.
    property string command: ""
    readonly property int commandAt: command === "" ? -1 : advice.indexOf(command)

    width: 430
    height: Math.max(360, content.implicitHeight + 48)
    minimumWidth: 360
    visible: true
    title: "Quillet"
    // Return or Space quits straight away; Tab reaches the advice to copy the command.
    Component.onCompleted: quitButton.forceActiveFocus(Qt.TabFocusReason)
    color: "#000000"
    palette.window: "#000000"
    palette.highlight: "#4285F4"

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        Label {
            width: parent.width
            text: "Quillet cannot open its database"
            color: "#FFFFFF"
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
        }
        Label {
            textFormat: Text.PlainText
            objectName: "databaseFile"
            width: parent.width
            text: window.filePath
            color: "#C8CCD4"
            font.pixelSize: 13
            wrapMode: Text.WrapAnywhere
        }
        Label {
            textFormat: Text.PlainText
            objectName: "databaseMessage"
            width: parent.width
            text: window.message
            color: "#F87171"
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        // Selectable, so the command can be copied.
        Column {
            objectName: "databaseAdvice"
            readonly property string text: window.advice
            visible: window.advice !== ""
            width: parent.width
            spacing: 10

            AdviceText {
                text: window.commandAt < 0 ? window.advice : window.advice.slice(0, window.commandAt).trim()
            }
            // Monospaced and broken anywhere: the line is pasted whole, and a break at a space
            // would read as two commands. Tab reaches it, and select-all then takes just the line.
            Rectangle {
                visible: window.commandAt >= 0
                width: parent.width
                height: commandText.implicitHeight + 16
                radius: 6
                color: "#1A1D23"

                TextEdit {
                    id: commandText
                    objectName: "databaseCommand"
                    x: 8
                    y: 8
                    width: parent.width - 16
                    textFormat: TextEdit.PlainText
                    text: window.command
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnTab: true
                    selectedTextColor: "#FFFFFF"
                    selectionColor: "#4285F4"
                    color: "#ECEEF2"
                    font.family: "monospace"
                    font.pixelSize: 13
                    wrapMode: TextEdit.WrapAnywhere
                }
            }
            AdviceText {
                visible: window.commandAt >= 0
                text: window.commandAt < 0 ? "" : window.advice.slice(window.commandAt + window.command.length).trim()
            }
        }
        FlatTextButton {
            id: quitButton
            objectName: "quitButton"
            text: "Quit"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            onClicked: Qt.exit(1)
        }
    }

    component AdviceText: TextEdit {
        width: parent.width
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        selectedTextColor: "#FFFFFF"
        selectionColor: "#4285F4"
        color: "#ECEEF2"
        font.pixelSize: 14
        wrapMode: TextEdit.Wrap
    }
}
