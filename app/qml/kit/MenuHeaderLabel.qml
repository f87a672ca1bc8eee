import QtQuick
import QtQuick.Controls
import Quillet

// A menu's first line: muted text that cannot be chosen, starting where the entries' titles start.
MenuItem {
    id: header

    // Icon (18) and spacing (10) of a MenuLabel, so the text lines up with the titles below.
    leftPadding: 6 + 18 + 10
    enabled: false
    background: Item {
        implicitWidth: 200
        implicitHeight: 40
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: header.text
        color: Theme.qlInkMuted
        font.pixelSize: 12
        font.weight: Font.Medium
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
