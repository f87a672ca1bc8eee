import QtQuick
import QtQuick.Controls
import Quillet

// A menu's first line: muted text that cannot be chosen.
MenuItem {
    id: header

    enabled: false
    contentItem: Text {
        text: header.text
        color: Theme.qlInkMuted
        font.pixelSize: 12
        font.weight: Font.Medium
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
