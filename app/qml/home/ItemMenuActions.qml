import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The item menu of every row, opened by the more button, a right click or a long press. Two
// sections: a header ("Task · Waiting") and the item's entries, then Archive and Delete. Which
// entries show and their titles come from the row (C++); a choice goes out as entryChosen(key).
Menu {
    id: menu

    property string itemId
    property string header
    // [{key, title, symbol}] of the first section.
    property var entries: []

    signal entryChosen(string itemId, string key)

    function entry(key) {
        for (let i = 0; i < entries.length; ++i)
            if (entries[i].key === key) return entries[i]
        return null
    }

    // Shows the menu for one row: at `anchor` when given, else at the pointer.
    function openFor(row, anchor) {
        itemId = row.id
        header = row.menuHeader
        entries = row.menuEntries
        if (anchor) popup(anchor, 0, anchor.height)
        else popup()
    }

    component Entry: MenuLabel {
        required property string key
        readonly property var spec: menu.entry(key)
        objectName: "menuEntry_" + key
        visible: spec !== null
        height: visible ? implicitHeight : 0
        title: spec ? spec.title : ""
        symbol: spec ? spec.symbol : "circle"
        onTriggered: menu.entryChosen(menu.itemId, key)
    }

    background: Rectangle {
        implicitWidth: 220
        radius: 10
        color: Theme.qlSurface
        border.width: 1
        border.color: Theme.qlBorderCircle
    }

    MenuItem {
        id: headerEntry
        objectName: "menuHeader"
        enabled: false
        text: menu.header
        contentItem: Text {
            text: headerEntry.text
            color: Theme.qlInkMuted
            font.pixelSize: 12
            font.weight: Font.Medium
            verticalAlignment: Text.AlignVCenter
        }
    }
    Entry { key: "toggleDone" }
    Entry { key: "toggleWaiting" }
    Entry { key: "open" }
    Entry { key: "toggleKind" }
    Entry { key: "today" }
    Entry { key: "copy" }
    MenuSeparator {}
    MenuLabel {
        objectName: "menuEntry_archive"
        title: QT_TRANSLATE_NOOP("MenuLabel", "Archive")
        symbol: "archivebox"
        onTriggered: menu.entryChosen(menu.itemId, "archive")
    }
    MenuLabel {
        objectName: "menuEntry_delete"
        title: QT_TRANSLATE_NOOP("MenuLabel", "Delete")
        symbol: "trash"
        destructive: true
        onTriggered: menu.entryChosen(menu.itemId, "delete")
    }
}
