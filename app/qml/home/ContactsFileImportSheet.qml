import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// Placeholder for the contacts import sheet: its inputs, the candidates in a list and a close
// control. `candidates` is a ContactCandidateListModel (roles name, phone, org, displaySubtitle,
// ...): rows are made only as they scroll into view, so thousands of cards stay cheap.
Item {
    id: sheet

    property string title
    property var candidates: null
    property bool preselectSingle: false

    signal dismiss()

    StandInHeader {
        id: header
        title: sheet.title
        closeName: "contactsImportClose"
        onClose: sheet.dismiss()
    }
    ListView {
        objectName: "contactsImportList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: sheet.candidates
        // Rows made ahead of time can be cut off when the candidates go as the sheet closes,
        // which the view reports as a warning.
        cacheBuffer: 0
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: Column {
            required property string name
            required property string displaySubtitle
            x: 20
            width: ListView.view.width - 40
            topPadding: 6
            bottomPadding: 6
            Text {
                width: parent.width
                text: parent.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.qlInkPrimary
                font.pixelSize: 14
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: parent.displaySubtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.qlInkMuted
                font.pixelSize: 12
            }
        }
    }
}
