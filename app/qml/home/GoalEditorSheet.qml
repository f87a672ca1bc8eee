import QtQuick
import Quillet
import "../kit"

// Placeholder for the goal editor: its inputs and a close control.
Item {
    id: sheet

    property var goal: null
    property int defaultPaletteIdx: 0

    signal dismiss()

    Column {
        width: parent.width
        StandInHeader {
            title: sheet.goal ? "Edit Goal" : "New Goal"
            closeName: "goalEditorClose"
            onClose: sheet.dismiss()
        }
        Text {
            objectName: "goalPaletteIdx"
            x: 20
            text: "Palette " + (sheet.defaultPaletteIdx % 8)
            color: Theme.qlInkMuted
            font.pixelSize: 13
        }
    }
}
