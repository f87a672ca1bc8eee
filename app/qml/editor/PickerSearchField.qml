import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The search box of the canvas's pickers: a mark, the field and, while anything is typed (blanks
// too), a clear button. The arrow and page keys move the highlight of the sheet's rows (its
// `highlighter`) while the field keeps the keyboard; Return chooses the highlighted row.
Item {
    id: root

    property string prompt
    property string text
    property string iconName: "search"
    property color fillColor: "#191B23"
    property color strokeColor: "#2A2E3B"
    property real boxHeight: 40
    property real boxRadius: 11
    // The sheet's model: moveHighlight(key, modifiers, pageRows) takes the keys that move it.
    property QtObject highlighter: null
    // The rows a page key steps.
    property int pageRows: 1
    readonly property alias field: field

    signal edited(string text)
    signal submitted()

    implicitHeight: boxHeight

    Rectangle {
        x: 16
        width: root.width - 32
        height: root.boxHeight
        radius: root.boxRadius
        color: root.fillColor
        border.width: 1
        border.color: field.activeFocus ? Qt.rgba(Theme.qlAccent.r, Theme.qlAccent.g, Theme.qlAccent.b, 0.6)
                                        : root.strokeColor

        Row {
            x: 12
            width: parent.width - 24
            height: parent.height
            spacing: 8
            QuilletVectorIcon {
                anchors.verticalCenter: parent.verticalCenter
                size: 15
                name: root.iconName
                color: Theme.qlInkDim
            }
            TextField {
                id: field
                objectName: "pickerSearchField"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 15 - 8 - (clear.visible ? clear.width + 8 : 0)
                padding: 0
                background: null
                placeholderText: root.prompt
                placeholderTextColor: Theme.qlInkDim
                color: Theme.qlInkStrong
                font.pointSize: 15 * 0.75
                text: root.text
                onTextEdited: root.edited(text)
                Keys.onPressed: event => {
                    if (root.highlighter && root.highlighter.moveHighlight(event.key, event.modifiers, root.pageRows))
                        event.accepted = true
                }
                Keys.onReturnPressed: root.submitted()
                Keys.onEnterPressed: root.submitted()
            }
            FlatIconButton {
                id: clear
                objectName: "pickerSearchClear"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.text !== ""
                padding: 2
                name: "xmark.circle.fill"
                size: 16
                color: Theme.qlInkDim
                Accessible.name: "Clear"
                onClicked: {
                    root.edited("")
                    field.forceActiveFocus()
                }
            }
        }
    }
}
