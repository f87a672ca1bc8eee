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

    background: Rectangle {
        implicitWidth: 220
        radius: 10
        color: Theme.qlSurface
        border.width: 1
        border.color: Theme.qlBorderCircle
    }
}
