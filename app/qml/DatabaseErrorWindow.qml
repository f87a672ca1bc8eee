import QtQuick
import QtQuick.Controls

// Shown instead of the app when its database cannot be opened; nothing is touched on disk.
ApplicationWindow {
    id: window
    required property string filePath
    required property string message

    width: 430
    height: 360
    minimumWidth: 360
    visible: true
    title: "Quillet"
    color: "#000000"
    palette.window: "#000000"
    palette.button: "#161618"
    palette.buttonText: "#ECEEF2"
    palette.highlight: "#4285F4"

    Column {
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
        Button {
            objectName: "quitButton"
            text: "Quit"
            onClicked: Qt.exit(1)
        }
    }
}
