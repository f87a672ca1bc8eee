import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet
import "../common"
import "../people"

// The window's content: backdrop, the column (top bar, sub-filters, strips, list or empty state,
// composer), the toast layer, and every cover and sheet the app presents.
Item {
    id: root
    objectName: "homeView"

    // Off in tests: the toast and the presentations then change without transitions.
    property bool animated: true
    readonly property HomeViewModel home: vm

    HomeViewModel {
        id: vm
        objectName: "homeViewModel"
        store: AppStore
    }

    // A part of the column that shows only at times: made the first time it shows (not at
    // start-up when hidden), then kept and only hidden.
    component ShownOnceLoader: Loader {
        property bool shown: false
        visible: shown
        active: false
        onShownChanged: if (shown) active = true
        Component.onCompleted: if (shown) active = true
        Layout.fillWidth: true
        Layout.preferredHeight: item ? item.implicitHeight : 0
    }

    BottomAuroraBackground {
        anchors.fill: parent
    }

    // Ctrl+N (the desktop's New key) goes to the composer; Ctrl+F opens the search.
    Shortcut {
        objectName: "newShortcut"
        sequences: [StandardKey.New]
        onActivated: vm.composerFocused = true
    }
    Shortcut {
        objectName: "findShortcut"
        sequences: [StandardKey.Find]
        onActivated: vm.openSearch()
    }
    // Ctrl+Q quits as closing the window does (an open editor is saved on the way out, and typed
    // text kept nowhere holds the quit once), also over a sheet or the editor, which hold back the
    // window's other shortcuts.
    Shortcut {
        objectName: "quitShortcut"
        // Spelled out: Quit has no standard key under every platform theme (none offscreen).
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TopBar {
            objectName: "topBar"
            home: vm
            Layout.fillWidth: true
            // In a window narrower than the bar's buttons need (below the window's minimum) the
            // bar runs past the right edge alone, instead of widening the whole column with it.
            Layout.minimumWidth: 0
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 6
            Layout.bottomMargin: 8
        }
        ShownOnceLoader {
            shown: vm.showGoalSubFilterBar
            sourceComponent: GoalSubFilterBar {
                objectName: "goalSubFilterBar"
                home: vm
            }
        }
        ShownOnceLoader {
            shown: vm.showSearchStrip
            sourceComponent: ActiveSearchStrip {
                objectName: "activeSearchStrip"
                home: vm
            }
        }
        ShownOnceLoader {
            shown: vm.showCarryoverStrip
            sourceComponent: CarryoverStrip {
                objectName: "carryoverStrip"
                home: vm
            }
        }
        ItemsScrollList {
            objectName: "itemsScrollList"
            home: vm
            covers: [banner]
            visible: !vm.showEmptyState
            onKeyboardLost: bottomComposer.takeKeyboard()
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        ShownOnceLoader {
            shown: vm.showEmptyState
            Layout.fillHeight: true
            sourceComponent: EmptyState {
                objectName: "emptyState"
                home: vm
            }
        }
        // A refused line no draft on disk could take: it is only in the field, or in memory until
        // the logout.
        ShownOnceLoader {
            shown: vm.composer.lineNotKeptMessage !== ""
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 6
            sourceComponent: Text {
                objectName: "composerKeptNowhere"
                text: vm.composer.lineNotKeptMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.qlDanger
                font.pixelSize: 12
            }
        }
        BottomComposer {
            id: bottomComposer
            objectName: "bottomComposer"
            composer: vm.composer
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.preferredHeight: implicitHeight
        }
    }

    // ---- Toast layer: in front of every cover and sheet (the editor's failures and "Camera
    // unavailable" among them); in from and out to the bottom edge with a fade ----
    Popup {
        id: toastLayer
        objectName: "toastLayer"

        // Set from the store's toast in one place, so the transition choice below is made first.
        property bool active: false
        // The last toast shown, kept while the banner leaves.
        property var shown: null
        // Undo takes the banner away at once, without the exit animation.
        property bool instant: false

        // Over whatever is presented, also what opens after it; it takes neither the keyboard nor
        // the clicks beside the banner, and nothing closes it but the store.
        parent: Overlay.overlay
        z: 100
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: null
        enter: null
        exit: null
        width: banner.implicitWidth
        height: banner.implicitHeight
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: parent ? (active ? parent.height - 126 - height : parent.height) : 0
        visible: active || banner.opacity > 0

        Behavior on y {
            enabled: root.animated && !toastLayer.instant
            NumberAnimation {
                duration: 200
                easing.type: toastLayer.active ? Easing.OutQuad : Easing.InQuad
            }
        }

        Connections {
            target: AppStore
            function onToastChanged() {
                if (AppStore.toast) {
                    toastLayer.instant = false
                    toastLayer.shown = AppStore.toast
                }
                toastLayer.active = !!AppStore.toast
            }
        }
        // A toast raised before this screen was made (during start-up) is in place, message and
        // Undo, on the first frame; it leaves as any other. (`AppStore.toast ?? null` read a set
        // toast as null here.)
        Component.onCompleted: {
            if (AppStore.toast) shown = AppStore.toast
            instant = true
            active = !!AppStore.toast
            instant = false
        }

        contentItem: ToastBannerView {
            id: banner
            objectName: "toastBanner"
            toast: toastLayer.shown
            maxWidth: root.width
            opacity: toastLayer.active ? 1 : 0
            visible: opacity > 0
            onUndo: {
                toastLayer.instant = true
                vm.undoToast()
            }
            onTabbedOut: forward => {
                const next = toastUndoKey.nextItemInFocusChain(forward)
                if (next) next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            }

            Behavior on opacity {
                enabled: root.animated && !toastLayer.instant
                NumberAnimation {
                    duration: 200
                    easing.type: toastLayer.active ? Easing.OutQuad : Easing.InQuad
                }
            }
        }
    }

    // ---- A quit held over typed text kept nowhere: at the top, in front of every cover and sheet,
    // until the text is kept, the user stays, or quits again. It takes the keyboard while it shows
    // (Tab goes round its two buttons, never to the screen behind it); the focus goes back where it
    // was when it goes ----
    Popup {
        id: heldQuitLayer
        objectName: "heldQuitLayer"

        parent: Overlay.overlay
        z: 101
        modal: false
        focus: true
        // Shown while the guard holds the quit; Escape is the banner's own (Stay open).
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: null
        enter: null
        exit: null
        x: 12
        y: 8
        width: parent ? parent.width - 24 : 0
        height: heldQuitContent.item ? heldQuitContent.item.implicitHeight : 0
        visible: AppStore.quitGuard.held
        // Made the first time a quit is held, not at start-up.
        onAboutToShow: heldQuitContent.active = true
        onOpened: heldQuitContent.item.takeFocus()

        contentItem: Loader {
            id: heldQuitContent
            active: false
            sourceComponent: HeldQuitBanner {
                objectName: "heldQuitBanner"
                guard: AppStore.quitGuard
            }
        }
    }

    // The toast's Undo in the home screen's Tab order. Tab does not enter the toast's popup, so
    // this stand-in hands the focus on to the banner's Undo, which hands Tab back from there.
    Item {
        id: toastUndoKey
        objectName: "toastUndoKey"
        activeFocusOnTab: toastLayer.active && !!toastLayer.shown && toastLayer.shown.hasUndo
        onActiveFocusChanged: if (activeFocus) banner.focusUndo()
    }

    // ---- Presentations: each made from its file the first time it shows, then kept ----

    component Presentation: LazyPopup {
        host: root
        home: vm
        animated: root.animated
    }

    // The drawer, as a cover; what it handed over opens once it has closed.
    Presentation { id: drawerCover; source: Qt.resolvedUrl("../drawer/DrawerCover.qml") }
    Presentation { id: peopleSheet; source: Qt.resolvedUrl("../people/PeopleSheet.qml") }
    Presentation { id: personEditorSheet; source: Qt.resolvedUrl("../people/PersonEditorPresentation.qml") }
    Presentation { id: settingsSheet; source: Qt.resolvedUrl("../settings/SettingsSheet.qml") }
    Presentation { id: newGoalSheet; source: Qt.resolvedUrl("../goals/NewGoalSheet.qml") }
    Presentation { id: incomingFileSheet; source: Qt.resolvedUrl("IncomingFileSheet.qml") }
    Presentation { id: contactsImportSheet; source: Qt.resolvedUrl("../people/ContactsImportHandOverSheet.qml") }
    // The item editor, as a cover.
    Presentation { id: canvasCover; source: Qt.resolvedUrl("../editor/CanvasCover.qml") }
    Presentation { id: filePreview; source: Qt.resolvedUrl("FilePreviewSheet.qml") }

    // The address-book question, over whatever is shown (also over presentations made after it).
    ContactsAccessDialog { z: 1 }

    // A presentation shows while its flag is set; closing it resets the flag (in its file). It is
    // made only when it is to show.
    function follow(presentation, shown) {
        if (shown) {
            const popup = presentation.ensure()
            if (popup && !popup.visible) popup.open()
        } else if (presentation.popup && presentation.popup.visible) {
            presentation.popup.close()
        }
    }

    // A hand-over sheet is made when the store first hands something over; from then on it
    // follows the store by itself.
    function presentHandOver(presentation, handOver) {
        if (handOver && !presentation.popup) presentation.ensure().present()
    }

    Connections {
        target: AppStore
        function onIncomingSharedFileChanged() { root.presentHandOver(incomingFileSheet, AppStore.incomingSharedFile) }
        function onIncomingContactsImportChanged() {
            root.presentHandOver(contactsImportSheet, AppStore.incomingContactsImport)
        }
    }

    Connections {
        target: vm
        function onDrawerModeChanged() {
            if (vm.drawerPresented) drawerCover.ensure().startWithSearch = vm.drawerStartWithSearch
            root.follow(drawerCover, vm.drawerPresented)
        }
        function onShowPeopleChanged() { root.follow(peopleSheet, vm.showPeople) }
        function onEditingPersonChanged() { root.follow(personEditorSheet, !!vm.editingPerson) }
        function onShowSettingsChanged() { root.follow(settingsSheet, vm.showSettings) }
        function onShowNewGoalSheetChanged() {
            if (vm.showNewGoalSheet) newGoalSheet.ensure().paletteIdx = vm.defaultPaletteIdx
            root.follow(newGoalSheet, vm.showNewGoalSheet)
        }
        function onSelectedItemChanged() {
            if (vm.selectedItem) canvasCover.ensure().shownItem = vm.selectedItem
            root.follow(canvasCover, !!vm.selectedItem)
        }
        function onQuickPreviewURLChanged() { root.follow(filePreview, vm.quickPreviewURL.toString() !== "") }
    }

    Component.onCompleted: {
        vm.preloadContacts()
        presentHandOver(incomingFileSheet, AppStore.incomingSharedFile)
        presentHandOver(contactsImportSheet, AppStore.incomingContactsImport)
    }
}
