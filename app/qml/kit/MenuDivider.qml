import QtQuick
import QtQuick.Controls
import Quillet

// The thin line between a menu's sections, in the palette's border colour.
MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitWidth: 188
        implicitHeight: 1
        color: Theme.qlBorder
    }
}
