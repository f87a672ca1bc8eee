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
    padding: 0
    modal: true
    focus: true
    closePolicy: kind === "cover" ? Popup.CloseOnEscape : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Closed, the keyboard goes back to what opened it, with its ring.
    readonly property FocusReturn focusReturn: FocusReturn { popup: popup }

    Overlay.modal: Rectangle {
        color: popup.kind === "cover" ? "transparent" : Qt.rgba(0, 0, 0, 0.45)
    }

    // How far below its place the sheet is drawn; the rise and fall animate it, so y keeps
    // following the window's height.
    property real riseOffset: 0
    y: fullHeight - height + riseOffset

    // A sheet: rounded top corners and a 1-px border line along its top edge, so it stands out
    // from the dimmed screen in the same black; the sides and bottom are clipped away.
    background: Item {
        clip: popup.kind !== "cover"
        Rectangle {
            objectName: "sheetSurface"
            x: popup.kind === "cover" ? 0 : -1
            width: parent.width + (popup.kind === "cover" ? 0 : 2)
            height: parent.height + (popup.kind === "cover" ? 0 : radius)
            color: popup.backgroundColor
            radius: popup.kind === "cover" ? 0 : 14
            border.width: popup.kind === "cover" ? 0 : 1
            border.color: Theme.qlBorder
        }
    }

    // A sheet rises from the bottom and falls on close; a cover fades.
    property Transition enterTransition: Transition {
        NumberAnimation {
            property: popup.kind === "cover" ? "opacity" : "riseOffset"
            from: popup.kind === "cover" ? 0 : popup.height
            to: popup.kind === "cover" ? 1 : 0
            duration: 250
            easing.type: Easing.OutCubic
        }
    }
    property Transition exitTransition: Transition {
        NumberAnimation {
            property: popup.kind === "cover" ? "opacity" : "riseOffset"
            from: popup.kind === "cover" ? 1 : 0
            to: popup.kind === "cover" ? 0 : popup.height
            duration: 200
            easing.type: Easing.InCubic
        }
    }
    enter: animated ? enterTransition : null
    exit: animated ? exitTransition : null

    contentItem: Item {
        Loader {
            id: loader
            anchors.fill: parent
            active: false
        }
        // The sheet's top edge is drawn over its content too, since most screens paint their own
        // opaque background.
        Item {
            anchors.fill: parent
            visible: popup.kind !== "cover"
            clip: true
            Rectangle {
                objectName: "sheetTopEdge"
                x: -1
                width: parent.width + 2
                height: parent.height + radius
                color: "transparent"
                radius: 14
                border.width: 1
                border.color: Theme.qlBorder
            }
        }
    }

    // Built anew for each showing, after every other aboutToShow handler: a sheet that picks its
    // height as it opens has done so, and the content is laid out at that height from the start
    // (a layout made at one height and resized before it shows keeps a control shown meanwhile
    // collapsed). Dropped a moment after closing, so a callback the content makes right after
    // asking to close still reaches its handler.
    function buildContent() {
        loader.active = false
        loader.active = true
    }
    // Content that asks for typing has takeKeyboard(), which puts the caret in its first field: it
    // is called as the popup shows, before it has risen, so the keys typed while it opens land there.
    onVisibleChanged: if (visible && loader.item && typeof loader.item.takeKeyboard === "function") loader.item.takeKeyboard()
    Component.onCompleted: {
        aboutToShow.connect(buildContent)
        // Opened while it was being made (a hand-over sheet made for a waiting hand-over): its
        // content comes now, once the sheet's own bindings are in place.
        if (visible) buildContent()
    }
    onClosed: Qt.callLater(() => {
        if (!popup.visible) loader.active = false
    })
}
