import QtQuick

// Put inside a row of a list that makes only the rows in sight: Tab, Shift+Tab and the arrows go
// on to the row next to this one, brought into sight first, and past the first or last row to the
// other controls around the list (Up on the first row to `aboveFirst`, when given).
QtObject {
    id: keys

    required property Item row
    required property int index
    property Item aboveFirst: null

    function focusRow(at, reason) {
        const list = keys.row.ListView.view
        if (!list || at < 0 || at >= list.count) return false
        list.positionViewAtIndex(at, ListView.Contain)
        const next = list.itemAtIndex(at)
        if (!next) return false
        next.forceActiveFocus(reason)
        return true
    }
    function step(event, forward) {
        event.accepted = forward ? focusRow(keys.index + 1, Qt.TabFocusReason)
                                 : focusRow(keys.index - 1, Qt.BacktabFocusReason)
    }

    // Shift+Tab comes as Backtab from a keyboard, and as Tab with Shift from some input methods.
    readonly property Connections connections: Connections {
        target: keys.row ? keys.row.Keys : null
        function onTabPressed(event) { keys.step(event, !(event.modifiers & Qt.ShiftModifier)) }
        function onBacktabPressed(event) { keys.step(event, false) }
        function onDownPressed(event) { keys.step(event, true) }
        function onUpPressed(event) {
            keys.step(event, false)
            if (!event.accepted && keys.index === 0 && keys.aboveFirst) {
                keys.aboveFirst.forceActiveFocus(Qt.BacktabFocusReason)
                event.accepted = true
            }
        }
    }
}
