import QtQuick
import QtQuick.Window
import Quillet

// The canvas body: a plain-text TextEdit whose document the coordinator owns (token pictures,
// line styling, markdown in and out), with the placeholder over it while the body is empty.
// The screen binds markdownText and sets it again from markdownEdited; it clears pendingAction on
// pendingActionPerformed. The address-book promotion and inline file hooks are C++ hooks of
// `coordinator`, set by the canvas view model.
Item {
    id: root

    property string markdownText
    property string placeholder
    // Left undefined, goals and people are the store's.
    property var goals
    property var people
    property var appleContacts: []
    property var pendingAction: undefined
    // Where Tab and Shift+Tab leave the body for; none: the neighbour in the Tab order (a tab is
    // no markdown of the body's, and a text that kept the keys would trap the keyboard).
    property Item nextFocusItem: null
    property Item previousFocusItem: null
    function leaveBy(event, target) {
        const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier)
        const next = target || edit.nextItemInFocusChain(!back)
        event.accepted = !!next
        if (next) next.forceActiveFocus(back ? Qt.BacktabFocusReason : Qt.TabFocusReason)
    }

    readonly property RichCanvasTextCoordinator coordinator: coord
    readonly property alias textEdit: edit
    readonly property CanvasInputController inputController: inputLayer.controller

    signal markdownEdited(string markdown)
    signal pendingActionPerformed()
    signal tapAttachment(string attachmentId)
    signal tapLocation(string label, string target)
    signal tapPerson(string personId, string name)
    signal longPressPerson(int utf16Location, string personId, string name)
    signal tapURL(url link)
    signal slashMetaApplied(string key, var goalId)
    signal requestFilePicker()
    signal requestLocationPicker()
    signal requestPersonPicker(string query)
    signal pasteFile(var data, string fileName, string mimeType)
    signal pasteLocation(string label, string target)

    RichCanvasTextCoordinator {
        id: coord
        store: AppStore
        markdownText: root.markdownText
        pendingAction: root.pendingAction
        goals: root.goals
        people: root.people
        appleContacts: root.appleContacts
        focused: edit.activeFocus
        devicePixelRatio: Screen.devicePixelRatio

        onMarkdownEdited: markdown => root.markdownEdited(markdown)
        onPendingActionPerformed: root.pendingActionPerformed()
        onSelectionRequested: (start, end) => {
            if (edit.selectionStart !== start || edit.selectionEnd !== end)
                edit.select(start, end)
        }
        onFocusRequested: edit.forceActiveFocus()
        onTapAttachment: attachmentId => root.tapAttachment(attachmentId)
        onTapLocation: (label, target) => root.tapLocation(label, target)
        onTapPerson: (personId, name) => root.tapPerson(personId, name)
        onLongPressPerson: (utf16Location, personId, name) => root.longPressPerson(utf16Location, personId, name)
        onTapURL: link => root.tapURL(link)
        onSlashMetaApplied: (key, goalId) => root.slashMetaApplied(key, goalId)
        onRequestFilePicker: root.requestFilePicker()
        onRequestLocationPicker: root.requestLocationPicker()
        onRequestPersonPicker: query => root.requestPersonPicker(query)
        onPasteFile: (data, fileName, mimeType) => root.pasteFile(data, fileName, mimeType)
        onPasteLocation: (label, target) => root.pasteLocation(label, target)
    }

    Flickable {
        id: flick
        objectName: "canvasBodyFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: edit.height
        clip: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        flickableDirection: Flickable.VerticalFlick

        function ensureVisible(r) {
            if (contentY >= r.y)
                contentY = r.y
            else if (contentY + height <= r.y + r.height + edit.bottomPadding)
                contentY = Math.min(r.y + r.height + edit.bottomPadding - height, Math.max(0, contentHeight - height))
        }

        TextEdit {
            id: edit
            objectName: "canvasBody"
            width: flick.width
            height: Math.max(implicitHeight, flick.height)
            topPadding: 4
            leftPadding: 16
            rightPadding: 16
            bottomPadding: 110
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            persistentSelection: false
            // In the editor's Tab order, between the chips above it and the strip below.
            activeFocusOnTab: true
            color: "#ECEEF2"
            selectionColor: Qt.rgba(0x42 / 255, 0x85 / 255, 0xF4 / 255, 0.35)
            selectedTextColor: "#ECEEF2"
            font.pointSize: 15.5 * 0.75
            // No word completion or prediction from the input method.
            inputMethodHints: Qt.ImhNoPredictiveText
            // Shift+Tab may come as Tab with Shift held.
            Keys.onTabPressed: event => root.leaveBy(event, (event.modifiers & Qt.ShiftModifier) ? root.previousFocusItem : root.nextFocusItem)
            Keys.onBacktabPressed: event => root.leaveBy(event, root.previousFocusItem)
            cursorDelegate: Rectangle {
                objectName: "canvasCaret"
                width: 2
                color: "#4285F4"
                visible: edit.cursorVisible
            }

            onCursorRectangleChanged: flick.ensureVisible(cursorRectangle)
            onCursorPositionChanged: coord.setSelection(selectionStart, selectionEnd)
            onSelectionStartChanged: coord.setSelection(selectionStart, selectionEnd)
            onSelectionEndChanged: coord.setSelection(selectionStart, selectionEnd)
        }

        Text {
            objectName: "canvasPlaceholder"
            x: 16
            y: 4
            width: flick.width - 32
            text: root.placeholder
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#4E5260"
            font.pointSize: 15.5 * 0.75
            visible: coord.bodyEmpty
        }
    }

    CanvasInputLayer {
        id: inputLayer
        anchors.fill: parent
        editor: coord
        textEdit: edit
    }

    Component.onCompleted: coord.attach(edit.textDocument)
}
