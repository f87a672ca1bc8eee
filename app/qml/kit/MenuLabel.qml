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
    // Where the title starts, for the menu's header to line up with.
    readonly property real titleX: leftPadding + iconSize + spacing
    readonly property real iconSize: 18

    text: qsTr(title)
    // The menu closes before the entry's action runs, however the entry was chosen: the action may
    // rebuild the menu's entries, this one included, and an entry taken out of its menu no longer
    // tells the menu to close. (This handler runs before `triggered`, which follows `clicked`.)
    onClicked: if (menu) menu.dismiss()
    // Return and Enter choose the highlighted entry, as Space and a click do.
    function choose() {
        if (menu) menu.dismiss()
        triggered()
    }
    Keys.onReturnPressed: choose()
    Keys.onEnterPressed: choose()
    // Qt's menu walks the arrow keys over hidden entries too (an item menu hides the entries a row
    // does not offer): a hidden entry is left out of the walk, and of Tab.
    enabled: visible
    focusPolicy: visible ? Qt.StrongFocus : Qt.NoFocus
    spacing: 10
    hoverEnabled: true
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)

    contentItem: Row {
        spacing: entry.spacing
        QuilletVectorIcon {
            anchors.verticalCenter: parent.verticalCenter
            size: entry.iconSize
            name: entry.symbol
            color: entry.tint
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            color: entry.tint
            font: entry.font
            elide: Text.ElideRight
        }
    }

    // The entry under the pointer or the arrow keys: a dark rounded tint inside the menu's rounded
    // surface; the title and symbol keep their colours.
    background: Item {
        implicitWidth: 200
        implicitHeight: 40
        Rectangle {
            objectName: "entryHighlight"
            anchors.fill: parent
            anchors.margins: 2
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            radius: 6
            color: entry.down ? Theme.qlBorderCircle : Theme.qlBorder
            visible: entry.highlighted || entry.down
        }
    }
}
