import QtQuick

// Gives the keyboard back, ring and all, to the control that had it when a popup (a sheet, a
// cover, a menu, a dialog) opened, once the popup has closed. Qt hands the focus back for a reason
// of its own, which a control does not count as the keyboard's, so the control had the keys but no
// ring. A control gone or hidden by then is left to whoever removed it; a popup that took the
// keyboard meanwhile keeps it. Put one inside the popup.
QtObject {
    id: keeper

    property QtObject popup: null
    // The control with the keyboard as the popup opened, when it showed its ring.
    property Item opener: null

    function shown(item) {
        for (let at = item; at; at = at.parent)
            if (!at.visible || !at.enabled) return false
        return true
    }
    function within(item, outer) {
        for (let at = item; at; at = at.parent)
            if (at === outer) return true
        return false
    }
    function giveBack() {
        const item = opener
        opener = null
        if (!item || !item.Window.window || !shown(item)) return
        const focused = item.Window.window.activeFocusItem
        // Only where Qt left the keyboard: on the control itself or on a scope around it.
        if (focused && focused !== item && !within(item, focused)) return
        if (focused !== item) item.forceActiveFocus(Qt.TabFocusReason)
        if (item.activeFocus) item.focusReason = Qt.TabFocusReason
    }

    readonly property Connections watch: Connections {
        target: keeper.popup
        function onAboutToShow() {
            const window = keeper.popup.parent ? keeper.popup.parent.Window.window : null
            const focused = window ? window.activeFocusItem : null
            keeper.opener = focused && focused.visualFocus === true ? focused : null
        }
        function onClosed() { keeper.giveBack() }
    }
}
