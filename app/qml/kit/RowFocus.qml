import QtQuick

// Where the keyboard goes when the row it was on is removed by keys: to the row now in its place
// (the one before it, when it was the last), or to `fallback` once none is left, with its ring.
// Rows come from a ListView or a Repeater; the call waits until the list has let the row go.
QtObject {
    function afterRemoval(rows, index, fallback) {
        Qt.callLater(() => {
            let target = fallback
            if (rows && rows.count > 0) {
                const at = Math.min(index, rows.count - 1)
                if (typeof rows.itemAtIndex === "function") {
                    rows.positionViewAtIndex(at, ListView.Contain)
                    target = rows.itemAtIndex(at)
                } else {
                    target = rows.itemAt(at)
                }
            }
            if (!target) return
            target.forceActiveFocus(Qt.TabFocusReason)
            // Already the focus item of its scope, it kept the reason it had.
            if (target.activeFocus && target.focusReason !== undefined) target.focusReason = Qt.TabFocusReason
        })
    }
}
