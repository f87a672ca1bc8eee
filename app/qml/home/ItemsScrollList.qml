import QtQuick
import QtQuick.Controls
import Quillet

// The home list: task rows, then the notes under their caption, each row with the item menu. A
// pull past the top (or F5) runs a sync under a busy indicator. What a row opens goes out through
// the signals below for the home screen to present.
Item {
    id: root

    // The home screen's view model (HomeViewModel): what the list opens is presented through it.
    property var home: null
    readonly property alias listModel: listModel
    // Items drawn in front of the list (the toast): the keys keep the current row clear of them.
    property list<Item> covers

    // The home screen releases the composer's focus, then opens the item in the editor.
    signal itemOpened(string itemId)
    // The person editor for a person ({id, name, phone, ...}).
    signal personEditRequested(var person)
    // The file preview for the local copy of an attachment.
    signal previewRequested(string attachmentId, string localPath)
    // Dragging the list takes the keyboard away from the composer.
    signal keyboardDismissRequested()
    // The list had the keyboard when its last row went (the list hides then): the home screen
    // gives it to the nearest control.
    signal keyboardLost()

    onItemOpened: (itemId) => { if (home) home.openItemId(itemId) }
    onPersonEditRequested: (person) => { if (home) home.editPerson(person) }
    onPreviewRequested: (attachmentId, localPath) => { if (home) home.presentAttachmentPreview(attachmentId, localPath) }
    onKeyboardDismissRequested: { if (home) home.dismissKeyboard() }
    // A hidden list keeps the keyboard, where no key reaches a row.
    onVisibleChanged: if (!visible && list.activeFocus) keyboardLost()

    ItemsScrollListModel {
        id: listModel
        store: AppStore
        onOpenItemRequested: (itemId) => root.itemOpened(itemId)
        onEditPersonRequested: (person) => root.personEditRequested(person)
        onPreviewRequested: (attachmentId, localPath) => root.previewRequested(attachmentId, localPath)
    }

    Shortcut {
        sequence: "F5"
        onActivated: listModel.refresh()
    }

    ListView {
        id: list
        objectName: "itemsList"
        anchors.fill: parent
        // Rows scrolled past an edge would be drawn over the bar and the composer and take their
        // clicks; a clipping item also keeps input to its own area.
        clip: true
        model: listModel.rows
        spacing: 2
        topMargin: 6
        bottomMargin: 24
        // Rows are made when they come into view: rows made ahead of time can be cut off by a reset
        // mid-way, which the view reports as a warning.
        cacheBuffer: 0
        boundsBehavior: Flickable.DragAndOvershootBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        // Every reload resets the rows, and a reset puts the view back at its top: an action on a
        // row far down would lose the user's place. The place is kept across resets by its rows:
        // the first of the rows at the top that is still listed goes back where the top one stood,
        // and a view at its end stays at its end. (The rows' heights differ, so an offset alone
        // lands elsewhere once the rows are made again.)
        property real keptContentY: NaN
        property var keptRows: []
        property real keptOffset: 0
        property bool keptAtEnd: false
        Connections {
            target: list.model
            function onModelAboutToBeReset() { list.keepPlace() }
            function onModelReset() { Qt.callLater(list.restoreKeptPlace) }
        }
        function keepPlace() {
            keptContentY = contentY
            keptAtEnd = count > 0 && atYEnd
            keptRows = []
            const first = rowAtTop()
            if (first < 0) return
            for (let i = first; i < Math.min(count, first + 8); ++i) {
                const row = itemAtIndex(i)
                if (!row) break
                if (i === first) keptOffset = row.y - contentY
                keptRows.push(row.model.id)
            }
        }
        function restoreKeptPlace() {
            if (isNaN(keptContentY)) return
            const rows = keptRows
            keptRows = []
            const kept = keptContentY
            keptContentY = NaN
            if (count === 0) return
            if (keptAtEnd) {
                showEnd()
                return
            }
            for (const id of rows) {
                const index = listModel.rowOf(id)
                if (index < 0) continue
                positionViewAtIndex(index, ListView.Beginning)
                const row = itemAtIndex(index)
                if (row) contentY = row.y - keptOffset
                keepWithinBounds()
                return
            }
            contentY = kept
            keepWithinBounds()
        }
        function keepWithinBounds() {
            if (contentY > originY + contentHeight + bottomMargin - height) showEnd()
            if (contentY < originY - topMargin) positionViewAtBeginning()
        }
        // positionViewAtEnd leaves the bottom margin below the view; the end a scroll reaches
        // shows it.
        function showEnd() {
            positionViewAtEnd()
            contentY = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
        }

        // The list is one Tab stop; the arrow keys, Page Up, Page Down, Home and End move a current
        // row, Return opens it, Space marks a task done, the Menu key (or Shift+F10) opens its menu
        // at its more button.
        activeFocusOnTab: true
        // The keys below move the row themselves: the view's own moves leave it out of sight.
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false
        currentIndex: -1
        // Reached by Tab, the list starts at the first row in sight, not back at a row scrolled away.
        // Given back the keyboard while hidden (a cover that opened from it closed): passed on.
        onActiveFocusChanged: {
            if (activeFocus && !root.visible) root.keyboardLost()
            else if (activeFocus && count > 0 && !inSight(currentItem)) currentIndex = firstRowInSight()
        }
        function inSight(row) {
            return !!row && row.y >= contentY && row.y + row.height <= contentY + height
        }
        function firstRowInSight() {
            const index = rowAtTop()
            if (index < 0) return 0
            return inSight(itemAtIndex(index)) || index + 1 >= count ? index : index + 1
        }
        // The row at the view's top edge, or the first below it past a margin or a caption; -1 for none.
        function rowAtTop() {
            for (let y = contentY; y < contentY + 80; y += 4) {
                const index = indexAt(width / 2, y)
                if (index >= 0) return index
            }
            return -1
        }
        readonly property var currentRow: currentItem ? currentItem.model : null
        Keys.onReturnPressed: if (currentRow) listModel.openItem(currentRow.id)
        Keys.onEnterPressed: if (currentRow) listModel.openItem(currentRow.id)
        Keys.onSpacePressed: if (currentRow && currentRow.isTask) listModel.toggleDone(currentRow.id)
        Keys.onPressed: (event) => {
            const menuKey = event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
            if (menuKey && currentRow && currentItem.item) {
                root.menu("item")?.openFor(currentRow, currentItem.item.menuAnchor)
                event.accepted = true
                return
            }
            if (count === 0 || (event.modifiers & ~Qt.KeypadModifier)) return
            // Without a current row yet, a move starts at the first row in sight.
            const from = currentIndex >= 0 ? currentIndex : firstRowInSight()
            const moves = currentIndex >= 0
            switch (event.key) {
            case Qt.Key_Up: moveCurrent(moves ? from - 1 : from); break
            case Qt.Key_Down: moveCurrent(moves ? from + 1 : from); break
            case Qt.Key_PageUp: moveCurrent(moves ? rowAPageFrom(from, -1) : from); break
            case Qt.Key_PageDown: moveCurrent(moves ? rowAPageFrom(from, 1) : from); break
            case Qt.Key_Home: moveCurrent(0); break
            case Qt.Key_End: moveCurrent(count - 1); break
            default: return
            }
            event.accepted = true
        }

        // The current row goes to `index`, scrolled whole into sight before it is made current: the
        // view's own follow of a current row out of its bounds knows nothing of the margins or the
        // covers, and finds nothing to do then.
        function moveCurrent(index) {
            index = Math.max(0, Math.min(count - 1, index))
            showRow(index)
            currentIndex = index
        }
        // The part of the view the user sees, from the view's top: the view less the covers in
        // front of its top or bottom.
        function sight() {
            let top = 0
            let bottom = height
            for (let i = 0; i < root.covers.length; ++i) {
                const cover = root.covers[i]
                if (!cover.visible || cover.opacity === 0) continue
                const r = cover.mapToItem(list, 0, 0, cover.width, cover.height)
                if (r.y >= height || r.y + r.height <= 0) continue
                if (r.y + r.height / 2 > height / 2) bottom = Math.min(bottom, r.y)
                else top = Math.max(top, r.y + r.height)
            }
            return {top: top, bottom: Math.max(top, bottom)}
        }
        // Kept between the current row and the edge of what is in sight.
        readonly property real rowRoom: 6
        // Scrolls the least that shows the row at `index` whole in sight with a little room, with
        // the notes' caption when it starts them, and the list's margin when it is the first or last.
        function showRow(index) {
            let row = itemAtIndex(index)
            if (!row) {
                positionViewAtIndex(index, ListView.Contain)
                row = itemAtIndex(index)
                if (!row) return
            }
            const seen = sight()
            const range = scrollRange(seen)
            const top = captionTop(row) - (index === 0 ? topMargin : rowRoom)
            const bottom = row.y + row.height + (index === count - 1 ? bottomMargin : rowRoom)
            if (top < contentY + seen.top)
                contentY = Math.max(range.first, top - seen.top)
            else if (bottom > contentY + seen.bottom)
                contentY = Math.max(range.first, Math.min(range.last, bottom - seen.bottom))
        }
        // How far the keys scroll: to the list's ends, and past them by what a cover hides there,
        // so the first and last rows come out from under it.
        function scrollRange(seen) {
            const first = originY - topMargin - seen.top
            return {first: first, last: Math.max(first, originY + contentHeight + bottomMargin - seen.bottom)}
        }
        // The top of the row, or of the caption over it when it starts its section.
        function captionTop(row) {
            const children = contentItem.children
            for (let i = 0; i < children.length; ++i) {
                const child = children[i]
                if (typeof child.section === "string" && child.height > 0
                        && Math.abs(child.y + child.height - row.y) < 1)
                    return child.y
            }
            return row.y
        }
        // The row a screenful of rows past the row at `from` (direction 1 down, -1 up): the one at
        // the point a screen's height away, found once the view has scrolled by a screen, so the
        // row keeps about its place in sight; the last or first row past the list's ends.
        function rowAPageFrom(from, direction) {
            showRow(from)
            const row = itemAtIndex(from)
            if (!row) return from + direction
            const seen = sight()
            const page = Math.max(row.height, seen.bottom - seen.top - 2 * rowRoom)
            const target = direction > 0 ? row.y + page : row.y + row.height - page
            const range = scrollRange(seen)
            contentY = Math.max(range.first, Math.min(range.last, contentY + direction * page))
            // A point on the spacing or a caption counts for the next row on.
            for (let y = target; Math.abs(y - target) < 80; y += 2 * direction) {
                const index = indexAt(width / 2, y)
                if (index >= 0) return direction > 0 ? Math.max(index, from + 1) : Math.min(index, from - 1)
            }
            return direction > 0 ? count - 1 : 0
        }

        onDraggingChanged: {
            if (dragging) {
                root.keyboardDismissRequested()
            } else if (verticalOvershoot < -refreshDistance) {
                listModel.refresh()
            }
        }
        readonly property real refreshDistance: 64

        section.property: "kind"
        section.delegate: Item {
            required property string section
            readonly property bool notes: section === "note"
            objectName: notes ? "notesCaption" : ""
            width: ListView.view.width
            height: notes ? caption.implicitHeight + listModel.notesCaptionTopPadding + 6 : 0
            Text {
                id: caption
                textFormat: Text.PlainText
                visible: parent.notes
                x: 22
                y: listModel.notesCaptionTopPadding
                width: parent.width - 44
                text: listModel.notesCaption
                color: Theme.qlInkMuted
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }

        delegate: Loader {
            id: rowLoader
            required property var model
            objectName: "row_" + model.id
            width: ListView.view.width
            // The row is made with its model in place: set after it is made, every binding of the
            // row would run twice.
            sourceComponent: model.isTask ? taskRow : noteRow
            Component {
                id: taskRow
                DesktopStyleTaskRow {
                    row: rowLoader.model
                    keyboardCurrent: rowLoader.ListView.isCurrentItem && list.activeFocus
                    menuShown: row.id === root.menuItemId
                }
            }
            Component {
                id: noteRow
                DesktopStyleNoteRow {
                    row: rowLoader.model
                    keyboardCurrent: rowLoader.ListView.isCurrentItem && list.activeFocus
                    menuShown: row.id === root.menuItemId
                }
            }

            // Both kinds of row send the same taps; only a task row has toggleDone.
            Connections {
                target: rowLoader.item
                ignoreUnknownSignals: true
                function onToggleDone() { listModel.toggleDone(rowLoader.model.id) }
                function onTapped() { listModel.openItem(rowLoader.model.id) }
                function onAttachmentTapped(attachmentId) { listModel.tapAttachment(rowLoader.model.id, attachmentId) }
                function onPersonTapped() { listModel.tapPerson(rowLoader.model.id) }
                function onPersonMenuRequested(anchor) {
                    root.menu("person")?.openFor(rowLoader.model.id, listModel.personMenu(rowLoader.model.id), anchor)
                }
                function onLinkTapped(url) { listModel.openLink(url) }
                function onMenuRequested(anchor) { root.menu("item")?.openFor(rowLoader.model, anchor) }
            }
        }
    }

    // The row menus are made from their own files the first time one opens, then kept: start-up
    // compiles neither them nor the menu types behind them.
    property var menus: ({})
    // The item whose row a menu is open for; "" when none is.
    property string menuItemId: ""
    function menu(name) {
        if (!menus[name]) {
            const component = Qt.createComponent(name === "item" ? "ItemMenuActions.qml" : "../common/PersonPillMenu.qml")
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return null
            }
            const made = component.createObject(root, {objectName: name === "item" ? "itemMenu" : "personMenu"})
            if (name === "item")
                made.entryChosen.connect((itemId, key) => listModel.runMenuEntry(itemId, key))
            else
                made.entryChosen.connect((itemId, key) => listModel.runPersonMenuEntry(itemId, key))
            made.aboutToShow.connect(() => root.menuItemId = made.itemId)
            // A menu also closes as the list goes away.
            made.closed.connect(() => { if (root) root.menuItemId = "" })
            menus[name] = made
        }
        return menus[name]
    }

    BusyIndicator {
        objectName: "refreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 28
        height: 28
        running: listModel.refreshing
        visible: running
    }
}
