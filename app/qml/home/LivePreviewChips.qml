import QtQuick
import Quillet

// What the parser currently finds in the composer's line, as chips that drop a finding from the
// coming capture when tapped. Empty when there is nothing to show.
Item {
    id: row

    required property ComposerModel composer

    implicitHeight: flow.implicitHeight

    FlowChipLayout {
        id: flow
        objectName: "chipFlow"
        x: 16
        width: row.width - 32
        spacing: 6

        Repeater {
            model: row.composer.chips
            delegate: DismissibleChip {
                required property int index
                required property var record
                objectName: "chip_" + index
                text: record.text
                chipColor: record.color
                onDismiss: row.composer.dismissChip(index)
            }
        }
    }
}
