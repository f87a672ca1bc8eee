import QtQuick
import Quillet
import "../kit"

// Placeholder for the contacts import sheet: its inputs and a close control.
Item {
    id: sheet

    property string title
    property var candidates: []
    property bool preselectSingle: false

    signal dismiss()

    Column {
        width: parent.width
        StandInHeader {
            title: sheet.title
            closeName: "contactsImportClose"
            onClose: sheet.dismiss()
        }
        Repeater {
            model: sheet.candidates
            delegate: Text {
                required property var modelData
                x: 20
                text: modelData.name
                color: Theme.qlInkPrimary
                font.pixelSize: 14
            }
        }
    }
}
