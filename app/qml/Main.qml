import QtQuick
import QtQuick.Controls
import Quillet
import "home"

ApplicationWindow {
    id: window
    width: 430
    height: 900
    minimumWidth: 360
    minimumHeight: 640
    visible: true
    title: "Quillet"
    // qlBgCanvas, tinted qlAccent
    color: "#000000"
    palette.window: "#000000"
    palette.base: "#161618"
    palette.text: "#ECEEF2"
    palette.windowText: "#ECEEF2"
    palette.buttonText: "#ECEEF2"
    palette.button: "#161618"
    palette.highlight: "#4285F4"
    palette.highlightedText: "#FFFFFF"

    HomeView {
        anchors.fill: parent
    }
}
