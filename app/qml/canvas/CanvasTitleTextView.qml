import QtQuick
import QtQuick.Controls
import Quillet

// The editor's title: a wrapping field that grows with its text instead of scrolling. Return
// submits and inserts nothing; pasted line breaks become blanks. While the field has the focus
// the binding is not pushed back in, so typing is never overwritten by its own echo.
TextArea {
    id: field

    property string boundText
    signal edited(string text)
    signal submit()

    placeholderText: "Title..."
    placeholderTextColor: Theme.qlInkDim
    color: "white"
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

    Component.onCompleted: text = boundText
    onBoundTextChanged: if (!activeFocus && text !== boundText) text = boundText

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
}
