import QtQuick
import QtQuick.Controls
import Quillet

// One menu entry: its title (translated here, so callers mark titles with
// QT_TRANSLATE_NOOP("MenuLabel", ...)) and a symbol drawn by the icon painter.
// What the entry does is the menu's business: connect to triggered.
MenuItem {
    id: entry

    property string title
    property string symbol
    // Destructive entries (delete) are drawn in the danger colour.
    property bool destructive: false

    readonly property color tint: destructive ? Theme.qlDanger : Theme.qlInkPrimary

    text: qsTr(title)
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)

    contentItem: Row {
        spacing: 10
        QuilletVectorIcon {
            anchors.verticalCenter: parent.verticalCenter
            size: 18
            name: entry.symbol
            color: entry.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            color: entry.tint
            font: entry.font
            elide: Text.ElideRight
        }
    }
}
