import QtQuick
import QtQuick.Controls
import Quillet

// The editor's title: a wrapping field that grows with its text instead of scrolling. Return
// submits and inserts nothing; pasted line breaks become blanks. While the field has the focus
// the binding is not pushed back in, so typing is never overwritten by its own echo; a change
// made meanwhile is taken in when the focus leaves.
TextArea {
    id: field

    property string boundText
    // Where Tab and Shift+Tab go from the title; none: the neighbour in the Tab order.
    property Item nextFocusItem: null
    property Item previousFocusItem: null
    function leaveBy(event, target) {
        const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier)
        const next = target || field.nextItemInFocusChain(!back)
        event.accepted = !!next
        if (next) next.forceActiveFocus(back ? Qt.BacktabFocusReason : Qt.TabFocusReason)
    }
    signal edited(string text)
    signal submit()

    placeholderText: "Title..."
    placeholderTextColor: Theme.qlInkDim
    color: "white"
    selectionColor: Qt.rgba(Theme.qlAccent.r, Theme.qlAccent.g, Theme.qlAccent.b, 0.35)
    selectedTextColor: "white"
    cursorDelegate: Rectangle {
        objectName: "titleCaret"
        width: 2
        color: Theme.qlAccent
        visible: field.cursorVisible
    }
    font.pixelSize: 23
    font.bold: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    background: null
    padding: 0
    leftPadding: 0
    rightPadding: 0
    topPadding: 4
    bottomPadding: 4
    implicitWidth: Math.max(120, contentWidth)
    implicitHeight: Math.max(32, contentHeight + topPadding + bottomPadding)
    selectByMouse: true

    // Takes the bound text in also while the field has the focus; the caret and selection stay with
    // the text they stood in.
    function takeBoundText() {
        if (text === boundText) return
        const before = text
        const anchor = cursorPosition === selectionStart ? selectionEnd : selectionStart
        const caret = cursorPosition
        text = boundText
        const mappedAnchor = CaretMapping.mapped(before, text, anchor)
        const mappedCaret = CaretMapping.mapped(before, text, caret)
        if (mappedAnchor === mappedCaret) cursorPosition = mappedCaret
        else select(mappedAnchor, mappedCaret)
    }

    Component.onCompleted: text = boundText
    onBoundTextChanged: if (!activeFocus && text !== boundText) text = boundText
    onActiveFocusChanged: if (!activeFocus && text !== boundText) text = boundText

    onTextChanged: {
        const flat = text.replace(/\r\n|\r|\n/g, " ")
        if (flat !== text) {
            const caret = cursorPosition
            text = flat
            cursorPosition = Math.min(caret, flat.length)
            return
        }
        if (flat !== boundText) field.edited(flat)
    }

    Keys.onReturnPressed: event => { event.accepted = true; field.submit() }
    Keys.onEnterPressed: event => { event.accepted = true; field.submit() }
    // Shift+Tab may come as Tab with Shift held.
    Keys.onTabPressed: event => leaveBy(event, (event.modifiers & Qt.ShiftModifier) ? previousFocusItem : nextFocusItem)
    Keys.onBacktabPressed: event => leaveBy(event, previousFocusItem)
}
