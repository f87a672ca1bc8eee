import QtQuick
import Quillet
import "../kit"

// Placeholder for the item editor: the item's title and a close control.
Item {
    id: canvas

    property var item: null

    signal dismiss()

    StandInHeader {
        objectName: "canvasHeader"
        title: canvas.item ? canvas.item.title : ""
        closeName: "canvasClose"
        onClose: canvas.dismiss()
    }
}
