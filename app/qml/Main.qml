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
    // Read by Qt's own file dialog, drawn in the window where the desktop offers none: its title
    // bar, filter bar and rows, the pressed row and the dimming behind it.
    palette.light: Theme.qlInputPill
    palette.midlight: Theme.qlBorder
    palette.shadow: Theme.qlBgCanvas

    HeldKeyFilter {
        objectName: "heldKeyFilter"
        window: window
    }

    HomeView {
        id: home
        anchors.fill: parent
    }

    // A file dialog of Qt's own comes up in the overlay; its folder bar needs the dark look too.
    Connections {
        target: home.Overlay.overlay
        function onChildrenChanged() { FallbackDialogLook.dress(home.Overlay.overlay) }
    }
}
