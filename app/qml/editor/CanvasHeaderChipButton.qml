import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// One chip of the editor's date row: its text in its colour (plain text: goal titles and names
// come from data). A click runs the chip; a long press, a right click or the menu key asks for
// its menu (person chips have one) and runs nothing else.
QuilletButton {
    id: chip

    property color tint
    property bool underline: false

    signal menuRequested()

    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font.pixelSize: 12
    font.weight: Font.Medium
    font.underline: underline

    background: PointerFeedback {
        control: chip
        anchors.margins: -3
        radius: 4
    }
    contentItem: Text {
        text: chip.text
        textFormat: Text.PlainText
        color: chip.tint
        font: chip.font
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }
    ContextMenuArea { onMenuRequested: chip.menuRequested() }

    FocusRing {
        control: chip
        anchors.margins: -5
        controlRadius: 4
    }
}
