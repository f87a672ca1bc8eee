import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The item menu of every row, opened by the more button, a right click or a long press. Two
// sections: a header ("Task · Waiting") and the item's entries, then Archive and Delete. Which
// entries show and their titles come from the row (C++); a choice goes out as entryChosen(key).
QuilletMenu {
    id: menu

    property string itemId
    property string header

    signal entryChosen(string itemId, string key)

    // Shows the menu for one row: at `anchor` when given, else at the pointer.
    function openFor(row, anchor) {
        itemId = row.id
        header = row.menuHeader
        entries = row.menuEntries
        popupAt(anchor)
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

    MenuHeaderLabel {
        objectName: "menuHeader"
        text: menu.header
    }
    Entry { key: "toggleDone" }
    Entry { key: "toggleWaiting" }
    Entry { key: "open" }
    Entry { key: "toggleKind" }
    Entry { key: "today" }
    Entry { key: "copy" }
    MenuDivider {}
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
