import QtQuick
import Quillet
import "../../kit"

// What lies over the canvas body for its input: the slash and mention popup, the accessory bar
// while the body has the keyboard, and the edit menu of a right click. The controller watches the
// body's TextEdit; this layer takes no pointer events of its own outside these pieces.
Item {
    id: layer

    property RichCanvasTextCoordinator editor
    property TextEdit textEdit
    readonly property CanvasInputController controller: input

    CanvasInputController {
        id: input
        objectName: "canvasInputController"
        editor: layer.editor
        textEdit: layer.textEdit
        container: layer
        onKeyboardDismissRequested: if (layer.textEdit) layer.textEdit.focus = false
        onContextMenuRequested: point => {
            editMenu.selectionStart = layer.textEdit.selectionStart
            editMenu.selectionEnd = layer.textEdit.selectionEnd
            const at = layer.textEdit.mapToItem(layer, point.x, point.y)
            editMenu.popup(at.x, at.y)
        }
    }

    FloatingSlashPopupView {
        controller: input
    }

    // The body's selection as it last had the keyboard: a key reached by Tab acts on it.
    property int keptStart: 0
    property int keptEnd: 0
    function keepSelection() {
        if (!textEdit || !textEdit.activeFocus) return
        keptStart = textEdit.selectionStart
        keptEnd = textEdit.selectionEnd
    }
    Connections {
        target: layer.textEdit
        function onSelectionStartChanged() { layer.keepSelection() }
        function onSelectionEndChanged() { layer.keepSelection() }
        function onCursorPositionChanged() { layer.keepSelection() }
    }

    CanvasKeyboardAccessoryBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        bodyFocused: !!layer.textEdit && layer.textEdit.activeFocus
        // A key that has the keyboard gives it back to the body, with its selection, before it acts.
        onFormat: key => {
            if (!layer.textEdit.activeFocus) {
                layer.textEdit.forceActiveFocus(Qt.TabFocusReason)
                layer.textEdit.select(layer.keptStart, layer.keptEnd)
            }
            input.applyFormatButton(key)
        }
        onDismissKeyboard: input.dismissKeyboard()
    }

    QuilletMenu {
        id: editMenu
        objectName: "canvasEditMenu"

        // The selection when the menu opened: the menu holds the focus meanwhile.
        property int selectionStart: 0
        property int selectionEnd: 0

        function run(command) {
            layer.textEdit.forceActiveFocus()
            layer.textEdit.select(selectionStart, selectionEnd)
            input[command]()
        }

        MenuLabel {
            objectName: "canvasEditCut"
            title: QT_TRANSLATE_NOOP("MenuLabel", "Cut")
            onTriggered: editMenu.run("cut")
        }
        MenuLabel {
            objectName: "canvasEditCopy"
            title: QT_TRANSLATE_NOOP("MenuLabel", "Copy")
            onTriggered: editMenu.run("copy")
        }
        MenuLabel {
            objectName: "canvasEditPaste"
            title: QT_TRANSLATE_NOOP("MenuLabel", "Paste")
            onTriggered: editMenu.run("paste")
        }
        MenuLabel {
            objectName: "canvasEditSelectAll"
            title: QT_TRANSLATE_NOOP("MenuLabel", "Select All")
            onTriggered: editMenu.run("selectAll")
        }
    }
}
