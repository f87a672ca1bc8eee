import QtQuick
import QtQuick.Controls
import Quillet
import "../common"
import "../kit"
import "../people"

// "Pick Contact": stored people, address-book contacts not stored yet (saved as a person when
// picked) and a new person made in the person editor. The chosen person goes to the canvas as a
// token and the sheet asks to close; all rules live in PersonPickerSheetModel.
Rectangle {
    id: sheet

    property CanvasPlaceAndPersonActions actions: null
    property bool animated: true

    signal dismiss()

    color: "#131418"
    implicitWidth: 430
    implicitHeight: 600

    PersonPickerSheetModel {
        id: picker
        actions: sheet.actions
        onCloseRequested: sheet.dismiss()
        onNewContactRequested: initialName => {
            newPerson.initialName = initialName
            newPerson.open()
        }
    }

    // The keyboard opens on the search field; contacts are read when access was given before.
    function takeKeyboard() {
        search.field.forceActiveFocus()
        picker.appear()
    }

    SheetNavBar {
        id: bar
        title: "Pick Contact"
        leadingTitle: "Close"
        leadingName: "personPickerClose"
        leadingTint: Theme.qlInkMuted
        onLeadingClicked: sheet.dismiss()
    }

    Column {
        id: top
        anchors.top: bar.bottom
        anchors.topMargin: 8
        width: parent.width
        spacing: 10

        PickerSearchField {
            id: search
            objectName: "personSearch"
            width: parent.width
            boxRadius: 12
            prompt: "Search @name or phone..."
            text: picker.query
            highlighter: picker
            pageRows: Math.max(1, Math.floor(list.height / 50))
            onEdited: text => picker.query = text
            onSubmitted: picker.submit()
        }

        QuilletButton {
            id: include
            objectName: "includeContactsButton"
            x: 16
            width: parent.width - 32
            height: 40
            visible: !picker.contactsAuthorized
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            leftPadding: 14
            rightPadding: 14
            onClicked: picker.includeContacts()
            background: Rectangle {
                radius: 11
                color: "#171923"
                PointerFeedback {
                    control: include
                    radius: 11
                }
                FocusRing {
                    control: include
                    controlRadius: 11
                }
            }
            contentItem: Row {
                spacing: 8
                QuilletVectorIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 14
                    name: "person.crop.circle.badge.plus"
                    color: Theme.qlAccent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: include.availableWidth - 14 - 16 - (spinner.visible ? spinner.width + 8 : 0)
                    text: "Include Address Book Contacts"
                    color: "white"
                    font.pointSize: 13.5 * 0.75
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
                BusyIndicator {
                    id: spinner
                    anchors.verticalCenter: parent.verticalCenter
                    visible: running
                    running: picker.loadingApple
                    width: 18
                    height: 18
                    palette.dark: Theme.qlAccent
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "personRows"
        anchors.top: top.bottom
        anchors.topMargin: 6
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        keyNavigationEnabled: false
        model: picker.rows

        // The highlight the search field's keys move stays in view, the first row with its heading.
        Connections {
            target: picker
            function onHighlightedRowChanged() {
                if (picker.highlightedRow === 0) list.positionViewAtBeginning()
                else if (picker.highlightedRow > 0) list.positionViewAtIndex(picker.highlightedRow, ListView.Contain)
            }
        }

        section.property: "section"
        section.delegate: Item {
            required property string section
            width: ListView.view.width
            height: section === "" ? 0 : 30
            Text {
                visible: parent.section !== ""
                x: 16
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                text: parent.section
                textFormat: Text.PlainText
                color: Theme.qlInkMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }

        delegate: PickerRow {
            required property int index
            required property int kind
            required title
            required subtitle
            required property bool hasPhone
            objectName: "personRow_" + index
            iconName: kind === PersonPickerModel.Person ? "person"
                    : kind === PersonPickerModel.Contact ? "iphone" : "plus"
            iconSize: kind === PersonPickerModel.Contact ? 13 : 15
            iconColor: kind === PersonPickerModel.Person ? Theme.qlDoffMauve
                     : kind === PersonPickerModel.Contact ? Theme.qlDoffLink : Theme.qlAccent
            titleColor: kind === PersonPickerModel.Person ? Theme.qlInkStrong
                      : kind === PersonPickerModel.Contact ? Theme.qlInkPrimary : Theme.qlAccent
            badge: hasPhone ? "WA" : ""
            // What Return in the field chooses: shown while the field has the keyboard.
            highlighted: index === picker.highlightedRow && search.field.activeFocus
            onClicked: picker.chooseRow(index)
        }
    }

    PresentationPopup {
        id: newPerson
        objectName: "pickerPersonEditor"
        animated: sheet.animated
        backgroundColor: "#121318"
        property string initialName
        content: PersonEditorSheet {
            person: null
            initialName: newPerson.initialName
            onSaved: person => picker.chooseSavedPerson(person)
            onDismiss: newPerson.close()
        }
    }
}
