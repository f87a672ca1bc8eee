import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet
import "../kit"
import "../canvas"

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

    // A sheet bound to one of the store's hand-overs: it shows the hand-over when no sheet of its
    // kind is up, closes when the store clears or replaces it (the newer one then shows), and
    // says which hand-over it showed once it has closed.
    component HandOverSheet: PresentationPopup {
        id: sheet
        // The store's hand-over, or null.
        property var handOver: null
        // The hand-over on screen, kept while the sheet leaves.
        property var shown: null

        signal closedWith(string id)

        function present() {
            if (handOver && !visible) {
                shown = handOver
                open()
            }
        }

        onHandOverChanged: {
            if (!visible) present()
            else if (!handOver || !shown || handOver.id !== shown.id) close()
        }
        onClosed: {
            const id = shown ? shown.id : ""
            shown = null
            closedWith(id)
            Qt.callLater(sheet.present)
        }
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

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TopBar {
            objectName: "topBar"
            home: vm
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 6
            Layout.bottomMargin: 8
        }
        GoalSubFilterBar {
            objectName: "goalSubFilterBar"
            home: vm
            visible: vm.showGoalSubFilterBar
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
        }
        ActiveSearchStrip {
            objectName: "activeSearchStrip"
            home: vm
            visible: vm.showSearchStrip
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
        }
        CarryoverStrip {
            objectName: "carryoverStrip"
            home: vm
            visible: vm.showCarryoverStrip
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
        }
        ItemsScrollList {
            objectName: "itemsScrollList"
            home: vm
            visible: !vm.showEmptyState
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        EmptyState {
            objectName: "emptyState"
            home: vm
            visible: vm.showEmptyState
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        BottomComposer {
            objectName: "bottomComposer"
            composer: vm.composer
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.preferredHeight: implicitHeight
        }
    }

    // ---- Toast layer: in from and out to the bottom edge with a fade ----
    Item {
        id: toastLayer
        objectName: "toastLayer"
        anchors.fill: parent

        // Set from the store's toast in one place, so the transition choice below is made first.
        property bool active: false
        // The last toast shown, kept while the banner leaves.
        property var shown: null
        // Undo takes the banner away at once, without the exit animation.
        property bool instant: false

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
        Component.onCompleted: {
            shown = AppStore.toast ?? null
            active = !!AppStore.toast
        }

        ToastBannerView {
            id: banner
            objectName: "toastBanner"
            toast: toastLayer.shown
            anchors.horizontalCenter: parent.horizontalCenter
            y: toastLayer.active ? parent.height - 126 - height : parent.height
            opacity: toastLayer.active ? 1 : 0
            visible: opacity > 0
            onUndo: {
                toastLayer.instant = true
                vm.undoToast()
            }

            Behavior on y {
                enabled: root.animated && !toastLayer.instant
                NumberAnimation {
                    duration: 200
                    easing.type: toastLayer.active ? Easing.OutQuad : Easing.InQuad
                }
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

    // ---- Presentations, in the order they are attached ----

    // 1. The drawer, as a cover; what it handed over opens once it has closed.
    PresentationPopup {
        id: drawerCover
        objectName: "drawerCover"
        kind: "cover"
        animated: root.animated
        property bool startWithSearch: false
        content: DrawerView {
            isPresented: true
            animated: root.animated
            startWithSearch: drawerCover.startWithSearch
            onIsPresentedChanged: if (!isPresented) vm.drawerPresented = false
            onSelectItem: item => vm.drawerSelectItemId(item.id)
            onOpenPeople: vm.drawerOpenPeople()
            onOpenSettings: vm.drawerOpenSettings()
        }
        onClosed: {
            vm.drawerPresented = false
            vm.drawerDismissed()
        }
    }

    // 2. Contacts.
    PresentationPopup {
        id: peopleSheet
        objectName: "peopleSheet"
        animated: root.animated
        content: PeopleManagementView {
            animated: root.animated
            onDismiss: peopleSheet.close()
        }
        onClosed: vm.showPeople = false
    }

    // 3. The person editor, prefilled from the person.
    PresentationPopup {
        id: personEditorSheet
        objectName: "personEditorSheet"
        animated: root.animated
        detent: "medium"
        backgroundColor: "#121318"
        content: PersonEditorSheet {
            person: vm.editingPerson
            initialName: ""
            onDismiss: personEditorSheet.close()
        }
        onClosed: vm.closePersonEditor()
    }

    // 5. Settings.
    PresentationPopup {
        id: settingsSheet
        objectName: "settingsSheet"
        animated: root.animated
        content: SettingsView {
            onDismiss: settingsSheet.close()
            onContactsSettingsChanged: vm.preloadContacts()
        }
        onClosed: vm.showSettings = false
    }

    // 6. The goal editor for a new goal.
    PresentationPopup {
        id: newGoalSheet
        objectName: "newGoalSheet"
        animated: root.animated
        detent: "medium"
        property int paletteIdx: 0
        content: GoalEditorSheet {
            goal: null
            defaultPaletteIdx: newGoalSheet.paletteIdx
            onDismiss: newGoalSheet.close()
        }
        onClosed: vm.showNewGoalSheet = false
    }

    // 7. The incoming file.
    HandOverSheet {
        id: incomingFileSheet
        objectName: "incomingFileSheet"
        animated: root.animated
        detent: "medium"
        handOver: AppStore.incomingSharedFile
        content: IncomingSharedFileSheet {
            incoming: incomingFileSheet.shown
            onDismiss: incomingFileSheet.close()
            onDone: itemId => vm.incomingFileDoneWithId(itemId)
        }
        onClosedWith: id => vm.incomingFileSheetClosed(id)
    }

    // 8. The contacts import; its height is chosen as it opens and holds while it shows.
    HandOverSheet {
        id: contactsImportSheet
        objectName: "contactsImportSheet"
        animated: root.animated
        handOver: AppStore.incomingContactsImport
        onAboutToShow: detent = vm.importSheetLargeOnly ? "large" : "medium"
        // The shown hand-over's candidates, as rows for a ListView.
        readonly property ContactCandidateListModel candidateModel: ContactCandidateListModel {
            contactsImport: contactsImportSheet.shown
        }
        content: ContactsFileImportSheet {
            title: contactsImportSheet.shown ? contactsImportSheet.shown.sourceTitle : ""
            candidates: contactsImportSheet.candidateModel
            preselectSingle: true
            onDismiss: contactsImportSheet.close()
        }
        onClosedWith: id => vm.contactsImportSheetClosed(id)
    }

    // 9. The item editor, as a cover.
    PresentationPopup {
        id: canvasCover
        objectName: "canvasCover"
        kind: "cover"
        animated: root.animated
        property var shownItem: null
        content: BlankCanvasView {
            item: canvasCover.shownItem
            home: vm
            animated: root.animated
            onDismiss: canvasCover.close()
        }
        onOpened: if (canvasCover.contentItemLoaded) canvasCover.contentItemLoaded.takeKeyboard()
        onClosed: {
            if (canvasCover.contentItemLoaded) canvasCover.contentItemLoaded.flush()
            vm.closeCanvas()
        }
    }

    // 10. The file preview.
    PresentationPopup {
        id: filePreview
        objectName: "filePreview"
        animated: root.animated
        content: FilePreviewPopup {
            model: vm.preview
            onDismiss: filePreview.close()
        }
        onClosed: vm.closePreview()
    }

    // The address-book question, over whatever is shown.
    ContactsAccessDialog {}

    // A sheet shows while its flag is set; closing it resets the flag (onClosed above).
    function follow(popup, shown) {
        if (shown && !popup.visible) popup.open()
        else if (!shown && popup.visible) popup.close()
    }

    Connections {
        target: vm
        function onDrawerModeChanged() {
            if (vm.drawerPresented) drawerCover.startWithSearch = vm.drawerStartWithSearch
            root.follow(drawerCover, vm.drawerPresented)
        }
        function onShowPeopleChanged() { root.follow(peopleSheet, vm.showPeople) }
        function onEditingPersonChanged() { root.follow(personEditorSheet, !!vm.editingPerson) }
        function onShowSettingsChanged() { root.follow(settingsSheet, vm.showSettings) }
        function onShowNewGoalSheetChanged() {
            if (vm.showNewGoalSheet) newGoalSheet.paletteIdx = vm.defaultPaletteIdx
            root.follow(newGoalSheet, vm.showNewGoalSheet)
        }
        function onSelectedItemChanged() {
            if (vm.selectedItem) canvasCover.shownItem = vm.selectedItem
            root.follow(canvasCover, !!vm.selectedItem)
        }
        function onQuickPreviewURLChanged() { root.follow(filePreview, vm.quickPreviewURL.toString() !== "") }
    }

    Component.onCompleted: {
        vm.preloadContacts()
        incomingFileSheet.present()
        contactsImportSheet.present()
    }
}
