import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// Placeholder for the item list: the titles of the main list; a click opens the item.
ListView {
    id: list

    required property HomeViewModel home

    clip: true
    model: AppStore.items
    spacing: 2
    delegate: AbstractButton {
        id: row
        required property var model
        required property int index
        objectName: "itemRow_" + index
        width: ListView.view.width
        height: 40
        hoverEnabled: false
        background: Item {}
        contentItem: Text {
            leftPadding: 20
            verticalAlignment: Text.AlignVCenter
            text: row.model.title
            textFormat: Text.PlainText
            color: Theme.qlInkPrimary
            font.pixelSize: 15
            elide: Text.ElideRight
        }
        onClicked: list.home.openItemId(row.model.id)
    }
}
