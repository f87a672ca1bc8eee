import QtQuick

// Keeps the control the keyboard reaches in sight inside a scrolled area: Tab or Shift+Tab to a
// control scrolled out of the view scrolls the view to it, with room for its focus ring.
Connections {
    // The scrolled area whose content holds the controls.
    property Flickable flickable: null
    property real margin: 8

    target: flickable ? flickable.Window.window : null

    function onActiveFocusItemChanged() {
        const item = target ? target.activeFocusItem : null
        if (!item || !flickable) return
        const content = flickable.contentItem
        let inside = item.parent
        while (inside && inside !== content) inside = inside.parent
        if (!inside) return
        const place = item.mapToItem(content, 0, 0)
        const first = flickable.originY - flickable.topMargin
        const last = Math.max(first, flickable.originY + flickable.contentHeight + flickable.bottomMargin - flickable.height)
        if (place.y - margin < flickable.contentY)
            flickable.contentY = Math.max(first, place.y - margin)
        else if (place.y + item.height + margin > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(last, place.y + item.height + margin - flickable.height)
    }
}
