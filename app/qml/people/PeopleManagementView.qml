import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillet
import "../common"
import "../kit"

// The contacts screen: every stored person with a search, one-tap WhatsApp, a menu per person,
// and the ways to add people (address book, a contacts file, a new person). The presenter
// closes the screen on dismiss().
Rectangle {
    id: screen

    // Off in tests: the sheets then open and close without transitions.
    property bool animated: true
    readonly property alias people: people

    signal dismiss()

    color: Theme.qlBgCanvas
    implicitWidth: 430
    implicitHeight: 800

    PeopleManagementModel {
        id: people
        objectName: "peopleModel"
        store: AppStore
    }

    component ImportButton: QuilletButton {
        id: importButton
        property string symbol
        property color symbolColor
        property string subtitle
        implicitHeight: 56
        FocusRing { control: importButton; controlRadius: 14 }
        leftPadding: 12
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        background: Rectangle {
            radius: 14
            color: importButton.down ? "#1B1F2C" : "#151822"
            border.width: 1
            border.color: "#252B3B"
        }
        contentItem: Row {
            spacing: 9
            QuilletVectorIcon {
                anchors.verticalCenter: parent.verticalCenter
                size: 20
                name: importButton.symbol
                color: importButton.symbolColor
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: importButton.availableWidth - 29
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: importButton.text
                    color: "white"
                    font.pointSize: 13.5 * 0.75
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: importButton.subtitle
                    color: Theme.qlInkDim
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SheetNavBar {
            Layout.fillWidth: true
            title: "Contacts"
            leadingTitle: "Close"
            leadingName: "peopleClose"
            trailingSymbol: "plus"
            trailingLabel: "New Contact"
            trailingName: "newPersonButton"
            onLeadingClicked: screen.dismiss()
            onTrailingClicked: newPersonSheet.open()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 6
            spacing: 10

            // Down goes on to the list; Return runs its first row, as a click on it would.
            ContactSearchField {
                id: search
                Layout.fillWidth: true
                prompt: "Search name, org, or phone..."
                text: people.searchText
                showsClear: people.showsClearButton
                onEdited: (text) => people.searchText = text
                onDownPressed: {
                    list.positionViewAtIndex(0, ListView.Beginning)
                    const first = list.itemAtIndex(0)
                    if (first) first.forceActiveFocus(Qt.TabFocusReason)
                }
                onAccepted: people.tapFirst()
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 10
                ImportButton {
                    objectName: "addressBookButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    symbol: "person.crop.circle.badge.plus"
                    symbolColor: Theme.qlAccent
                    text: "Address Book"
                    subtitle: "Contacts folder"
                    onClicked: addressBookSheet.open()
                }
                ImportButton {
                    objectName: "importFileButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    symbol: "doc.badge.plus"
                    symbolColor: Theme.qlDoffMauve
                    text: "Import File"
                    subtitle: ".vcf / .csv"
                    onClicked: fileDialog.open()
                }
            }

            ListView {
                id: list
                objectName: "peopleList"
                visible: people.count > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: people
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: PersonRow {
                    id: personRow
                    width: ListView.view.width
                    aboveFirst: search.field
                    onClicked: people.tap(personId)
                    onMenuRequested: personMenu.openFor(personId, index, personRow.activeFocus ? personRow : null)
                }
            }

            Item {
                objectName: "emptyState"
                visible: people.count === 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 68
                    spacing: 8
                    QuilletVectorIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 28
                        name: "person"
                        color: Theme.qlInkDim
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "emptyTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: people.emptyTitle
                        color: Theme.qlInkMuted
                        font.pointSize: 14.5 * 0.75
                        font.weight: Font.Medium
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: "Import from Address Book, .vcf/.csv files, or share a contact directly from WhatsApp."
                        color: Theme.qlInkDim
                        font.pointSize: 12.5 * 0.75
                    }
                }
            }
        }
    }

    // The row menu; its entries come from C++ as it opens.
    QuilletMenu {
        id: personMenu
        objectName: "personMenu"
        property string personId
        // The row's place in the list, and whether it had the keyboard.
        property int rowIndex: -1
        property bool byKeyboard: false

        function openFor(id, index, anchor) {
            personId = id
            rowIndex = index
            byKeyboard = !!anchor && anchor.visualFocus
            entries = people.menuEntries(id)
            popupAt(anchor)
        }
        function choose(key) {
            const index = rowIndex
            const keyboard = byKeyboard
            people.chooseMenuEntry(personId, key)
            // A person deleted by keys leaves the keyboard on the row in its place, or on the search
            // once no row is left.
            if (key === "delete" && keyboard) rowFocus.afterRemoval(list, index, search.field)
        }
        readonly property RowFocus rowFocus: RowFocus {}

        component Entry: MenuLabel {
            required property string key
            readonly property var spec: personMenu.entry(key)
            objectName: "personMenu_" + key
            visible: spec !== null
            height: visible ? implicitHeight : 0
            title: spec ? spec.title : ""
            symbol: spec ? spec.symbol : "circle"
            destructive: spec ? spec.destructive : false
            onTriggered: personMenu.choose(key)
        }

        Entry { key: "whatsApp" }
        Entry { key: "call" }
        Entry { key: "copyNumber" }
        Entry { key: "edit" }
        MenuSeparator {
            contentItem: Rectangle {
                implicitHeight: 1
                color: Theme.qlBorderCircle
            }
        }
        Entry { key: "delete" }
    }

    FileDialog {
        id: fileDialog
        title: "Import Contacts"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Contact files (*.vcf *.vcard *.csv)"]
        onAccepted: people.importContactsFile(selectedFile)
    }

    PresentationPopup {
        id: addressBookSheet
        objectName: "addressBookSheet"
        animated: screen.animated
        content: AppleContactsImportSheet {
            onDismiss: addressBookSheet.close()
        }
    }

    PresentationPopup {
        id: fileImportSheet
        objectName: "fileImportSheet"
        animated: screen.animated
        property var shown: null
        onAboutToShow: detent = people.fileImportLargeOnly ? "large" : "medium"
        content: ContactsFileImportSheet {
            title: fileImportSheet.shown ? fileImportSheet.shown.sourceTitle : ""
            candidates: fileImportSheet.shown ? fileImportSheet.shown.candidates : []
            preselectSingle: true
            onDismiss: fileImportSheet.close()
        }
        onClosed: people.closeFileImport()
    }

    PresentationPopup {
        id: newPersonSheet
        objectName: "newPersonSheet"
        animated: screen.animated
        detent: "medium"
        backgroundColor: "#121318"
        content: PersonEditorSheet {
            person: null
            initialName: ""
            onDismiss: newPersonSheet.close()
        }
    }

    PresentationPopup {
        id: editPersonSheet
        objectName: "editPersonSheet"
        animated: screen.animated
        detent: "medium"
        backgroundColor: "#121318"
        property var shown: null
        content: PersonEditorSheet {
            person: editPersonSheet.shown
            initialName: ""
            onDismiss: editPersonSheet.close()
        }
        onClosed: people.closePersonEditor()
    }

    Connections {
        target: people
        function onEditingPersonChanged() {
            if (people.editingPerson) {
                editPersonSheet.shown = people.editingPerson
                editPersonSheet.open()
            } else if (editPersonSheet.visible) {
                editPersonSheet.close()
            }
        }
        function onFileImportChanged() {
            if (people.fileImport) {
                fileImportSheet.shown = people.fileImport
                fileImportSheet.open()
            } else if (fileImportSheet.visible) {
                fileImportSheet.close()
            }
        }
    }
}
