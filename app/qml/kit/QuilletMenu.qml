import QtQuick
import QtQuick.Controls
import Quillet

// A menu on the app's dark surface, so every menu looks alike whatever the style's palette. It
// keeps 8 px from the window's edges wherever it is opened; its entries (MenuLabel) highlight
// inside its rounded corners, and MenuDivider separates sections.
// Menus whose entries come from C++ keep them in `entries` ([{key, title, symbol}]).
Menu {
    id: menu

    property var entries: []

    function entry(key) {
        for (let i = 0; i < entries.length; ++i)
            if (entries[i].key === key) return entries[i]
        return null
    }

    margins: 8
    // Bare separators drawn by the style read this colour.
    palette.mid: Theme.qlBorder

    // The item the menu belongs to. Opening at an anchor makes the anchor its parent; an anchor
    // that goes away (its row left the list) would leave the menu with no window to open in.
    property Item host: null
    Component.onCompleted: if (!host) host = parent

    // Opens under `anchor`, or at the pointer when there is none, always as a child of `host`.
    function popupAt(anchor) {
        if (host) parent = host
        if (anchor && host) {
            const at = anchor.mapToItem(host, 0, anchor.height)
            popup(at.x, at.y)
        } else {
            popup()
        }
    }

    background: Rectangle {
        implicitWidth: 220
        radius: 10
        color: Theme.qlSurface
        border.width: 1
        border.color: Theme.qlBorderCircle
    }
}
