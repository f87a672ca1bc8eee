import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The person pill's menu: "WhatsApp", "Call" and "Copy Number" when the person has a number,
// then "Edit" (or "Add Number" without one), and "Unlink" when the entries offer it. The entries come from C++ as the menu opens.
QuilletMenu {
    id: menu

    property string itemId

    signal entryChosen(string itemId, string key)

    // menuSpec: {name, phone, entries} of the item's first person.
    function openFor(id, menuSpec, anchor) {
        itemId = id
        entries = menuSpec.entries || []
        popupAt(anchor)
    }

    component Entry: MenuLabel {
        required property string key
        readonly property var spec: menu.entry(key)
        objectName: "personEntry_" + key
        visible: spec !== null
        height: visible ? implicitHeight : 0
        title: spec ? spec.title : ""
        symbol: spec ? spec.symbol : "circle"
        destructive: spec ? spec.destructive === true : false
        onTriggered: menu.entryChosen(menu.itemId, key)
    }

    Entry { key: "whatsApp" }
    Entry { key: "call" }
    Entry { key: "copyNumber" }
    Entry { key: "edit" }
    // The editor's person chips add a divider and "Unlink".
    MenuSeparator {
        visible: menu.entry("unlink") !== null
        height: visible ? implicitHeight : 0
    }
    Entry { key: "unlink" }
}
