import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet
import "../common"
import "../kit"

// Contacts that reached the app from a file or a share, reviewed and saved as people. The title
// follows the number of candidates; `title` is the batch's source, kept for the presenter. The
// presenter closes the sheet on dismiss(), which also follows the end of an import.
Rectangle {
    id: sheet

    property string title
    property var candidates: []
    property bool preselectSingle: false
    readonly property alias importModel: importModel

    signal dismiss()

    color: Theme.qlBgCanvas
    implicitWidth: 430
    implicitHeight: 600

    ContactImportModel {
        id: importModel
        store: AppStore
        source: ContactImportModel.ContactsFile
        candidates: sheet.candidates
        onDismissRequested: sheet.dismiss()
    }

    Component.onCompleted: importModel.preselect(sheet.preselectSingle)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SheetNavBar {
            Layout.fillWidth: true
            title: importModel.navigationTitle
            leadingName: "contactsImportClose"
            onLeadingClicked: sheet.dismiss()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 6
            spacing: 10

            Text {
                objectName: "readyText"
                visible: !importModel.showsSearch
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                text: "Ready to save & sync to Host PC."
                color: Theme.qlInkDim
                font.pointSize: 12.5 * 0.75
            }

            ContactSearchField {
                visible: importModel.showsSearch
                Layout.fillWidth: true
                prompt: importModel.searchPrompt
                text: importModel.searchText
                onEdited: (text) => importModel.searchText = text
            }

            RowLayout {
                visible: importModel.showsCountRow
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Text {
                    textFormat: Text.PlainText
                    objectName: "countText"
                    text: importModel.countText
                    color: Theme.qlInkDim
                    font.pixelSize: 12
                }
                Item { Layout.fillWidth: true }
                FlatTextButton {
                    objectName: "selectAllButton"
                    padding: 4
                    text: importModel.selectAllTitle
                    tint: Theme.qlAccent
                    font.pointSize: 12.5 * 0.75
                    font.weight: Font.DemiBold
                    onClicked: importModel.toggleAllFiltered()
                }
            }

            ListView {
                id: list
                objectName: "candidateList"
                visible: importModel.filteredCount > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                // Rows made ahead of time can be cut off when the candidates go as the sheet
                // closes, which the view reports as a warning.
                cacheBuffer: 0
                model: importModel
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: ContactCandidateRow {
                    width: ListView.view.width
                    onClicked: importModel.toggle(candidateId)
                }
            }

            Item {
                visible: importModel.filteredCount === 0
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
