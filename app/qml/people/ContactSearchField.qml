import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The search capsule of the contacts screen and the import sheets: icon, field and, while
// anything is typed, a clear button.
Item {
    id: root

    property string prompt
    property string text
    property bool showsClear: text !== ""
    readonly property alias field: field

    signal edited(string text)
    // Down and Return in the field, for the list under it.
    signal downPressed()
    signal accepted()

    implicitHeight: 40

    Rectangle {
        x: 16
        width: root.width - 32
        height: 40
        radius: 12
        color: "#161820"
        border.width: 1
        border.color: "#262A36"

        Row {
            x: 12
            width: parent.width - 24
            height: parent.height
            spacing: 8
            QuilletVectorIcon {
                anchors.verticalCenter: parent.verticalCenter
                size: 15
                name: "search"
                color: Theme.qlInkDim
            }
            TextField {
                id: field
                objectName: "searchField"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 15 - 8 - (clear.visible ? clear.width + 8 : 0)
                padding: 0
                background: null
                placeholderText: root.prompt
                placeholderTextColor: Theme.qlInkDim
                color: "white"
                font.pointSize: 14.5 * 0.75
                text: root.text
                onTextEdited: root.edited(text)
                // Once however long the key is held.
                function accept(event) {
                    event.accepted = true
                    if (!event.isAutoRepeat) root.accepted()
                }
                Keys.onReturnPressed: event => accept(event)
                Keys.onEnterPressed: event => accept(event)
                Keys.onDownPressed: event => {
                    event.accepted = true
                    root.downPressed()
                }
            }
            FlatIconButton {
                id: clear
                objectName: "searchClear"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.showsClear
                padding: 2
                name: "xmark.circle.fill"
                size: 16
                color: Theme.qlInkDim
                Accessible.name: "Clear"
                onClicked: root.edited("")
            }
        }
    }
}
