import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// Placeholder for the person editor: its inputs and prefilled fields, a close control.
Item {
    id: sheet

    property var person: null
    property string initialName
    property string nameText
    property string phoneText
    property string orgText
    property string aliasesText
    property string noteText

    signal saved(var person)
    signal dismiss()

    Column {
        width: parent.width
        spacing: 6
        StandInHeader {
            title: sheet.person ? "Edit Person" : "New Person"
            closeName: "personEditorClose"
            onClose: sheet.dismiss()
        }
        Repeater {
            model: [["personName", sheet.nameText], ["personPhone", sheet.phoneText], ["personOrg", sheet.orgText],
                    ["personAliases", sheet.aliasesText], ["personNote", sheet.noteText]]
            delegate: Text {
                required property var modelData
                objectName: modelData[0]
                x: 20
                text: modelData[1]
                color: Theme.qlInkPrimary
                font.pixelSize: 14
            }
        }
    }
}
