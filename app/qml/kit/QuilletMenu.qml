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

    // Closed, the keyboard goes back to the row or button it was opened from, with its ring.
    readonly property FocusReturn focusReturn: FocusReturn { popup: menu }

    // Up with no entry highlighted takes the last one, as Down takes the first (Qt's menu leaves
    // Up to an entry it already has). The keys reach the menu's own item, around its content.
    readonly property Connections upKey: Connections {
        target: menu.contentItem && menu.contentItem.parent ? menu.contentItem.parent.Keys : null
        function onUpPressed(event) {
            event.accepted = false
            if (menu.currentIndex >= 0) return
            for (let i = menu.count - 1; i >= 0; --i) {
                const entry = menu.itemAt(i)
                if (entry && entry.activeFocusOnTab && entry.enabled) {
                    menu.currentIndex = i
                    event.accepted = true
                    return
                }
            }
        }
    }

    // Bare separators drawn by the style read this colour.
    palette.mid: Theme.qlBorder

    // The item the menu belongs to. Opening at an anchor makes the anchor its parent; an anchor
    // that goes away (its row left the list) would leave the menu with no window to open in.
    property Item host: null
    Component.onCompleted: if (!host) host = parent

    // Opens under `anchor` (over it, where the window has no room below and has some above), or at
    // the pointer when there is none, always as a child of `host`.
    function popupAt(anchor) {
        if (host) parent = host
        if (anchor && host) {
            const at = anchor.mapToItem(host, 0, anchor.height)
            const top = anchor.mapToItem(null, 0, 0).y
            const room = anchor.Window.height - margins
            if (top + anchor.height + height > room && top - height >= margins)
                popup(at.x, at.y - anchor.height - height)
            else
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
