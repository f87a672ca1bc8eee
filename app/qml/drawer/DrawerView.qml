import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet
import "../common"
import "../goals"
import "../kit"

// The full-screen navigation drawer: header, search row, navigation, goals, recent items and the
// footer. Every rule and action is the view model's; this file lays them out. Writing false to
// isPresented closes the drawer; the three signals hand a choice to the presenter, which closes the
// drawer first and acts after.
Item {
    id: drawer

    // Two-way: writing false closes the drawer.
    property bool isPresented: true
    property bool startWithSearch: false
    // Off in tests: the goal editor opens and closes without transitions.
    property bool animated: true
    readonly property alias viewModel: vm

    signal selectItem(var item)
    signal openPeople()
    signal openSettings()

    implicitWidth: 430
    implicitHeight: 900

    DrawerViewModel {
        id: vm
        objectName: "drawerViewModel"
        startWithSearch: drawer.startWithSearch
        store: AppStore
        onCloseRequested: drawer.isPresented = false
        onItemSelected: (item) => drawer.selectItem(item)
        onPeopleRequested: drawer.openPeople()
        onSettingsRequested: drawer.openSettings()
        onShowGoalSheetChanged: {
            if (vm.showGoalSheet && !goalSheet.visible) goalSheet.open()
            else if (!vm.showGoalSheet && goalSheet.visible) goalSheet.close()
        }
        onSearchFocusedChanged: {
            if (vm.searchFocused) searchField.forceActiveFocus()
            else if (searchField.activeFocus) drawer.forceActiveFocus()
        }
    }

    // The drawer takes the keys first, so Escape leaves search mode before it closes the cover.
    Keys.onEscapePressed: (event) => {
        event.accepted = true
        const searching = vm.showSearch
        vm.escape()
        if (searching) searchLeftByKeys()
    }
    // Search left by the keyboard: the keys go back to the button that opened it, ring and all,
    // not to the drawer, where Tab starts over.
    function searchLeftByKeys() {
        if (!vm.showSearch) searchToggle.control.forceActiveFocus(Qt.TabFocusReason)
    }
    Component.onCompleted: {
        drawer.forceActiveFocus()
        vm.start()
    }

    // A full-width row on the drawer's rounded highlight: selected rows keep it.
    component DrawerRow: QuietRowPressStyle {
        id: row
        property bool selected: false
        property real rowHeight: 40
        implicitHeight: rowHeight
        leftPadding: 10
        rightPadding: 10
        hoverEnabled: true
        background: Rectangle {
            radius: 12
            color: row.selected ? "#16171C"
                 : row.pressed ? Qt.rgba(1, 1, 1, 0.06)
                 : row.hovered ? Qt.rgba(1, 1, 1, 0.03) : "transparent"
        }
    }

    component CountText: Text {
        textFormat: Text.PlainText
        color: Theme.qlInkDim
        font.pixelSize: 12
        font.weight: Font.Medium
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.qlBgCanvas
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- Header ----
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: 8

            Text {
                text: "Quillet"
                color: Theme.qlInkPrimary
                font.pixelSize: 20
                font.weight: Font.Medium
            }
            Item { Layout.fillWidth: true }
            CircleIconButtonView {
                id: searchToggle
                objectName: "drawerSearchToggle"
                icon: "search"
                size: 38
                iconSize: 17
                color: "#E2E4E9"
                label: "Search"
                onClicked: vm.toggleSearch()
            }
            CircleIconButtonView {
                objectName: "drawerBell"
                icon: "bell"
                size: 38
                iconSize: 17
                color: "#E2E4E9"
                showDot: vm.bellDot
                label: "Waiting"
                onClicked: vm.chooseBell()
            }
            CircleIconButtonView {
                objectName: "drawerClose"
                icon: "clear_x"
                size: 38
                iconSize: 16
                color: "#E2E4E9"
                label: "Close"
                onClicked: vm.close()
            }
        }

        // ---- Search row (search mode only) ----
        RowLayout {
            objectName: "drawerSearchRow"
            visible: vm.showSearch
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 10
            spacing: 10

            Rectangle {
                objectName: "drawerSearchPill"
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                radius: 19
                color: Theme.qlInputPill
                border.width: 1
                border.color: vm.searchFocused ? Theme.qlAccent : "#2A2C34"

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 8

                    TextField {
                        id: searchField
                        objectName: "drawerSearchField"
                        Layout.fillWidth: true
                        padding: 0
                        background: null
                        text: vm.searchText
                        placeholderText: "Search tasks & notes..."
                        placeholderTextColor: Theme.qlInkDim
                        color: "white"
                        selectionColor: Theme.qlAccent
                        font.pixelSize: 14
                        inputMethodHints: Qt.ImhNoPredictiveText
                        onTextEdited: vm.searchText = text
                        onAccepted: vm.submitSearch()
                        onActiveFocusChanged: vm.searchFocused = activeFocus
                    }
                    FlatIconButton {
                        objectName: "drawerSearchClear"
                        visible: vm.showClearButton
                        name: "clear_x"
                        size: 12
                        padding: 4
                        color: Theme.qlInkMuted
                        focusPolicy: Qt.NoFocus
                        Accessible.name: "Clear"
                        onClicked: vm.clearSearch()
                    }
                }
            }
            FlatTextButton {
                objectName: "drawerSearchCancel"
                text: "Cancel"
                tint: Theme.qlInkMuted
                font.pixelSize: 14
                font.weight: Font.Medium
                onClicked: {
                    const byKeys = visualFocus
                    vm.cancelSearch()
                    if (byKeys) drawer.searchLeftByKeys()
                }
            }
        }

        // ---- Scroll column ----
        Flickable {
            id: scroller
            objectName: "drawerScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: column.y + column.implicitHeight + 16
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: SlimScrollBar {}
            FocusInView { flickable: scroller }
            // Scrolling takes the keyboard away from the search field.
            onMovementStarted: if (vm.searchFocused) vm.searchFocused = false

            Column {
                id: column
                x: 16
                // Room for the first row's keyboard ring, which the clip would cut.
                y: 3
                width: scroller.width - 32
                spacing: 2

                // ---- Navigation (outside search mode) ----
                Column {
                    objectName: "drawerNavigation"
                    visible: !vm.showSearch
                    width: parent.width
                    spacing: 2

                    QuietRowPressStyle {
                        id: todayButton
                        objectName: "drawerToday"
                        width: parent.width
                        implicitHeight: 44
                        leftPadding: 16
                        rightPadding: 16
                        hoverEnabled: true
                        ringRadius: height / 2
                        background: Rectangle {
                            radius: height / 2
                            color: todayButton.pressed ? Qt.lighter(Theme.qlSurface, 1.5)
                                 : todayButton.hovered ? Qt.lighter(Theme.qlSurface, 1.2) : Theme.qlSurface
                        }
                        contentItem: Row {
                            spacing: 14
                            QuilletVectorIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                size: 18
                                name: "compose"
                                color: "white"
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Today"
                                color: "white"
                                font.pixelSize: 15
                                font.weight: Font.Medium
                            }
                        }
                        onClicked: vm.chooseToday()
                    }
                    Item { width: 1; height: 6 }

                    Repeater {
                        model: vm.navRows
                        delegate: DrawerRow {
                            id: navRow
                            required property var modelData
                            objectName: "drawerNav_" + modelData.filter
                            width: parent.width
                            selected: modelData.selected
                            contentItem: RowLayout {
                                spacing: 14
                                QuilletVectorIcon {
                                    size: 18
                                    name: navRow.modelData.icon
                                    color: navRow.selected ? "white" : "#D4D6DC"
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: navRow.modelData.label
                                    textFormat: Text.PlainText
                                    color: navRow.selected ? "white" : Theme.qlInkPrimary
                                    font.pixelSize: 15
                                    font.weight: navRow.selected ? Font.Medium : Font.Normal
                                }
                                CountText {
                                    objectName: "count"
                                    visible: text !== ""
                                    text: navRow.modelData.rightText
                                }
                            }
                            onClicked: vm.chooseFilter(modelData.filter)
                        }
                    }

                    DrawerRow {
                        id: contactsRow
                        objectName: "drawerContacts"
                        width: parent.width
                        contentItem: RowLayout {
                            spacing: 14
                            QuilletVectorIcon { size: 18; name: "person"; color: "#D4D6DC" }
                            Text {
                                Layout.fillWidth: true
                                text: "Contacts"
                                color: Theme.qlInkPrimary
                                font.pixelSize: 15
                            }
                            CountText {
                                objectName: "drawerContactsCount"
                                visible: text !== ""
                                text: vm.contactsCountText
                            }
                        }
                        onClicked: vm.chooseContacts()
                    }

                    Text {
                        objectName: "drawerGoalsHeading"
                        leftPadding: 10
                        topPadding: 16
                        bottomPadding: 4
                        text: "Goals"
                        color: Theme.qlInkMuted
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }

                    DrawerRow {
                        id: newGoalRow
                        objectName: "drawerNewGoal"
                        width: parent.width
                        contentItem: RowLayout {
                            spacing: 14
                            QuilletVectorIcon { size: 18; name: "plus"; color: "#D4D6DC" }
                            Text {
                                Layout.fillWidth: true
                                text: "New Goal"
                                color: Theme.qlInkPrimary
                                font.pixelSize: 15
                            }
                        }
                        onClicked: vm.newGoal()
                    }

                    Repeater {
                        id: goalRepeater
                        model: vm.goalRows
                        delegate: DrawerRow {
                            id: goalRow
                            required property var modelData
                            required property int index
                            objectName: "drawerGoal_" + index
                            width: parent.width
                            rowHeight: 38
                            selected: modelData.selected
                            contentItem: RowLayout {
                                spacing: 12
                                Rectangle {
                                    objectName: "goalDot"
                                    Layout.leftMargin: 4
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: goalRow.modelData.color
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: goalRow.modelData.title
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    color: goalRow.selected ? "white" : Theme.qlInkPrimary
                                    font.pixelSize: 15
                                    font.weight: goalRow.selected ? Font.Medium : Font.Normal
                                }
                                CountText {
                                    objectName: "count"
                                    visible: text !== ""
                                    text: goalRow.modelData.openTasksText
                                }
                            }
                            onClicked: vm.chooseGoal(modelData.id)
                            // A right click or a long press opens the goal's menu at the pointer; the
                            // Menu key or Shift+F10 under the row.
                            ContextMenuArea {
                                onMenuRequested: byKeyboard => goalMenu.openFor(goalRow.modelData, goalRow.index,
                                                                                byKeyboard ? goalRow : null)
                            }
                        }
                    }
                }

                // ---- Recent items ----
                Item {
                    objectName: "drawerRecentHeader"
                    width: parent.width
                    height: (vm.showSearch ? 2 : 18) + 32 + 4
                    Text {
                        objectName: "drawerRecentTitle"
                        x: 10
                        y: (vm.showSearch ? 2 : 18) + (32 - height) / 2
                        text: vm.recentTitle
                        textFormat: Text.PlainText
                        color: Theme.qlInkMuted
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                    QuilletButton {
                        id: funnel
                        objectName: "drawerFunnel"
                        x: parent.width - width - 4
                        y: vm.showSearch ? 2 : 18
                        width: 32
                        height: 32
                        padding: 0
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        Accessible.name: "Kind"
                        readonly property color tint: vm.funnelActive ? Theme.qlAccent : Theme.qlInkMuted
                        background: Rectangle {
                            radius: 8
                            color: funnel.pressed ? Qt.rgba(1, 1, 1, 0.06)
                                 : funnel.hovered ? Qt.rgba(1, 1, 1, 0.03) : "transparent"
                        }
                        FocusRing { control: funnel; controlRadius: 8 }
                        contentItem: Item {
                            QuilletVectorIcon {
                                anchors.centerIn: parent
                                size: 16
                                name: "funnel"
                                color: funnel.tint
                            }
                        }
                        onClicked: vm.cycleKind()
                    }
                }

                Repeater {
                    model: vm.filteredRecent
                    delegate: DrawerRow {
                        id: recentRow
                        required property string title
                        required property int index
                        objectName: "drawerRecentItem_" + index
                        width: parent.width
                        rowHeight: 38
                        contentItem: Text {
                            text: recentRow.title
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            color: Theme.qlInkPrimary
                            font.pixelSize: 15
                        }
                        onClicked: vm.chooseRecent(index)
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "drawerRecentEmpty"
                    visible: vm.filteredRecent.count === 0
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 6
                    bottomPadding: 6
                    text: vm.emptyRecentText
                    color: Theme.qlInkDim
                    font.pixelSize: 13
                }
            }
        }

        // ---- Footer (outside search mode) ----
        QuietRowPressStyle {
            id: footer
            objectName: "drawerFooter"
            visible: !vm.showSearch
            Layout.fillWidth: true
            leftPadding: 18
            rightPadding: 18
            topPadding: 10
            bottomPadding: 10
            hoverEnabled: true
            // It runs from edge to edge of the drawer: the ring is drawn inside it.
            ringRadius: 0
            ringGap: -2
            background: Rectangle {
                color: footer.pressed ? Qt.rgba(1, 1, 1, 0.06)
                     : footer.hovered ? Qt.rgba(1, 1, 1, 0.03) : "transparent"
            }
            contentItem: RowLayout {
                spacing: 10
                AvatarBadgeView {
                    letter: AppStore.userName
                    size: 36
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        objectName: "drawerUserName"
                        width: parent.width
                        text: AppStore.userName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.qlInkPrimary
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                    Text {
                        objectName: "drawerSyncStatus"
                        width: parent.width
                        text: AppStore.syncStatusText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.qlInkMuted
                        font.pixelSize: 11
                    }
                }
                Item {
                    implicitWidth: 34
                    implicitHeight: 34
                    QuilletVectorIcon {
                        anchors.centerIn: parent
                        size: 18
                        name: "gear"
                        color: Theme.qlInkMuted
                    }
                }
            }
            onClicked: vm.chooseSettings()
        }
    }

    // The goal's menu: a header with its counts, open and edit, then delete.
    QuilletMenu {
        id: goalMenu
        objectName: "drawerGoalMenu"
        property var goal: null
        // The goal's place in the list, and whether its row had the keyboard.
        property int goalIndex: -1
        property bool byKeyboard: false

        function openFor(goalRow, index, anchor) {
            goal = goalRow
            goalIndex = index
            byKeyboard = !!anchor && anchor.visualFocus
            popupAt(anchor)
        }
        // A goal deleted by keys leaves the keyboard on the goal in its place, or on New Goal once
        // none is left.
        function deleteGoal() {
            const index = goalIndex
            const keyboard = byKeyboard
            vm.deleteGoal(goal.id)
            if (keyboard) goalMenu.rowFocus.afterRemoval(goalRepeater, index, newGoalRow)
        }
        readonly property RowFocus rowFocus: RowFocus {}

        MenuHeaderLabel {
            objectName: "drawerGoalMenuHeader"
            text: goalMenu.goal ? goalMenu.goal.menuHeader : ""
        }
        MenuLabel {
            objectName: "drawerGoalMenuOpen"
            title: QT_TRANSLATE_NOOP("MenuLabel", "Open Goal")
            symbol: "chevron.right"
            onTriggered: vm.chooseGoal(goalMenu.goal.id)
        }
        MenuLabel {
            objectName: "drawerGoalMenuEdit"
            title: QT_TRANSLATE_NOOP("MenuLabel", "Edit Goal")
            symbol: "pencil"
            onTriggered: vm.editGoal(goalMenu.goal.id)
        }
        MenuSeparator {}
        MenuLabel {
            objectName: "drawerGoalMenuDelete"
            title: QT_TRANSLATE_NOOP("MenuLabel", "Delete")
            symbol: "trash"
            destructive: true
            onTriggered: goalMenu.deleteGoal()
        }
    }

    // The goal editor over the drawer; it reports only through the store.
    PresentationPopup {
        id: goalSheet
        objectName: "drawerGoalSheet"
        detent: "medium"
        animated: drawer.animated
        content: GoalEditorSheet {
            goal: vm.editingGoal
            defaultPaletteIdx: vm.goalCount
            onDismiss: goalSheet.close()
        }
        onClosed: vm.showGoalSheet = false
    }
}
