import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// A cover or sheet over the window. A cover fills it; a sheet rises from the bottom at half
// height ("medium") or at full height less a top margin ("large"). The content is built anew
// each time it opens and dropped once it has closed.
Popup {
    id: popup

    // "cover" or "sheet"
    property string kind: "sheet"
    // "medium" or "large"
    property string detent: "large"
    property color backgroundColor: Theme.qlBgCanvas
    // Off in tests, so closed() follows close() at once.
    property bool animated: true
    property alias content: loader.sourceComponent
    readonly property Item contentItemLoaded: loader.item

    readonly property real sheetTopMargin: 44
    readonly property real fullHeight: parent ? parent.height : 0

    parent: Overlay.overlay
    x: 0
    width: parent ? parent.width : 0
    height: kind === "cover" ? fullHeight
          : detent === "medium" ? Math.round(fullHeight / 2) : fullHeight - sheetTopMargin
    y: fullHeight - height
    padding: 0
    modal: true
    focus: true
    closePolicy: kind === "cover" ? Popup.CloseOnEscape : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle {
        color: popup.kind === "cover" ? "transparent" : Qt.rgba(0, 0, 0, 0.45)
    }

    background: Rectangle {
        color: popup.backgroundColor
        radius: popup.kind === "cover" ? 0 : 14
        // Square the bottom corners of a sheet.
        Rectangle {
            visible: popup.kind !== "cover"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    property Transition enterTransition: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic }
    }
    property Transition exitTransition: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200; easing.type: Easing.InCubic }
    }
    enter: animated ? enterTransition : null
    exit: animated ? exitTransition : null

    contentItem: Loader {
        id: loader
        active: false
    }

    // Built anew for each showing; dropped a moment after closing, so a callback the content
    // makes right after asking to close still reaches its handler.
    onAboutToShow: {
        loader.active = false
        loader.active = true
    }
    onClosed: Qt.callLater(() => {
        if (!popup.visible) loader.active = false
    })
}
