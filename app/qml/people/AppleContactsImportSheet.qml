import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet
import "../common"

// The address book's contacts with a phone, to be saved as people. Opening asks for access when
// the user has not decided yet; the presenter closes the sheet on dismiss(), which also follows
// the end of an import.
Rectangle {
    id: sheet

    readonly property alias importModel: importModel

    signal dismiss()

    color: Theme.qlBgCanvas
    implicitWidth: 430
    implicitHeight: 600

    ContactImportModel {
        id: importModel
        store: AppStore
        source: ContactImportModel.AddressBook
        onDismissRequested: sheet.dismiss()
    }

    Component.onCompleted: importModel.loadAddressBook()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SheetNavBar {
            Layout.fillWidth: true
            title: importModel.navigationTitle
            leadingName: "addressBookClose"
            onLeadingClicked: sheet.dismiss()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 6
            spacing: 10

            ContactSearchField {
                Layout.fillWidth: true
                prompt: importModel.searchPrompt
                text: importModel.searchText
                onEdited: (text) => importModel.searchText = text
            }

            Item {
                objectName: "loadingState"
                visible: importModel.isLoading
                Layout.fillWidth: true
                Layout.fillHeight: true
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    BusyIndicator {
                        anchors.horizontalCenter: parent.horizontalCenter
                        running: importModel.isLoading
                        implicitWidth: 28
                        implicitHeight: 28
                        palette.dark: Theme.qlAccent
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Loading contacts..."
                        color: Theme.qlInkMuted
                        font.pixelSize: 13
                    }
                }
            }

            Item {
                objectName: "deniedState"
                visible: !importModel.isLoading && importModel.accessDenied
                Layout.fillWidth: true
                Layout.fillHeight: true
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 64
                    spacing: 10
                    QuilletVectorIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 28
                        name: "lock.shield"
                        color: Theme.qlInkDim
                    }
                    Text {
                        objectName: "deniedTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "Contacts Access Denied"
                        color: "white"
                        font.pointSize: 15 * 0.75
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "deniedHint"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: "Allow the contacts folder in Settings → Address Book."
                        color: Theme.qlInkDim
                        font.pointSize: 12.5 * 0.75
                    }
                }
            }

            ListView {
                objectName: "candidateList"
                visible: !importModel.isLoading && !importModel.accessDenied && importModel.filteredCount > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: importModel
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: ContactCandidateRow {
                    width: ListView.view.width
                    onClicked: importModel.toggle(candidateId)
                }
            }

            Item {
                visible: !importModel.isLoading && !importModel.accessDenied && importModel.filteredCount === 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                Text {
                    textFormat: Text.PlainText
                    objectName: "emptyText"
                    anchors.centerIn: parent
                    text: importModel.emptyText
                    color: Theme.qlInkDim
                    font.pointSize: 13.5 * 0.75
                }
            }

            ContactImportButton {
                objectName: "importButton"
                visible: importModel.selectedCount > 0
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 10
                text: importModel.importButtonText
                busy: importModel.isImporting
                onClicked: importModel.importSelected()
            }
        }
    }
}
