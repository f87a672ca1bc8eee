import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// Placeholder for the incoming-file sheet: the file's name, and controls that finish it with the
// first recent item or with none.
Item {
    id: sheet

    property var incoming: null

    // The item the file went to (its id), or "" for none.
    signal done(string itemId)
    signal dismiss()

    Column {
        width: parent.width
        spacing: 8
        StandInHeader {
            title: sheet.incoming ? sheet.incoming.fileName : ""
            closeName: "incomingFileClose"
            onClose: sheet.dismiss()
        }
        Button {
            objectName: "incomingDoneWithItem"
            x: 20
            text: "Attach to first item"
            enabled: AppStore.recentItems.count > 0
            onClicked: {
                const id = AppStore.recentItems.get(0).id
                sheet.dismiss()
                sheet.done(id)
            }
        }
        Button {
            objectName: "incomingDoneNone"
            x: 20
            text: "Finish without item"
            onClicked: {
                sheet.dismiss()
                sheet.done("")
            }
        }
    }
}
