import QtQuick
import Quillet
import "../kit"

// What the parser currently finds in the composer's line, as chips that drop a finding from the
// coming capture when tapped. Empty when there is nothing to show.
Item {
    id: row

    required property ComposerModel composer
    // Where the keyboard goes when the last chip is dropped by keys.
    property Item afterLast: null

    implicitHeight: flow.implicitHeight

    FlowChipLayout {
        id: flow
        objectName: "chipFlow"
        x: 16
        width: row.width - 32
        spacing: 6

        Repeater {
            id: chips
            model: row.composer.chips
            delegate: DismissibleChip {
                required property int index
                required property var record
                objectName: "chip_" + index
                text: record.text
                chipColor: record.color
                // Dropped by keys, the keyboard stays on the chips. (Everything is read first: the
                // chip goes with its names as it is dropped.)
                onDismiss: {
                    const at = index
                    const keyboard = visualFocus
                    const focus = rowFocus
                    const list = chips
                    const fallback = row.afterLast
                    row.composer.dismissChip(at)
                    if (keyboard) focus.afterRemoval(list, at, fallback)
                }
            }
        }
    }

    RowFocus {
        id: rowFocus
    }
}
