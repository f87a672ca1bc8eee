import QtQuick
import QtQuick.Layouts
import Quillet
import "../kit"

// A quit held over typed text that neither storage nor a draft on disk holds: why the window is
// still here, and the two ways on, staying or quitting anyway.
Rectangle {
    id: banner

    required property QuitGuard guard

    implicitHeight: column.implicitHeight + 24
    radius: 12
    // Opaque: it lies over whatever the window shows.
    color: Qt.tint("#1B1C22", Qt.rgba(Theme.qlDanger.r, Theme.qlDanger.g, Theme.qlDanger.b, 0.2))
    border.width: 1
    border.color: Qt.rgba(Theme.qlDanger.r, Theme.qlDanger.g, Theme.qlDanger.b, 0.6)

    // The keyboard comes to "Stay open" with its ring, as if tabbed to: the controls behind the
    // banner cannot be seen, nor is it clear where the keys went otherwise.
    function takeFocus() {
        // Still focused from the last showing, it would keep the reason it had then (no ring).
        stayButton.focus = false
        stayButton.forceActiveFocus(Qt.TabFocusReason)
    }

    // Escape keeps the window, as "Stay open" does, before any Escape of the screen behind (the
    // editor's own would close the editor).
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
    Keys.onEscapePressed: banner.guard.stay()

    ColumnLayout {
        id: column
        x: 14
        y: 12
        width: parent.width - 28
        spacing: 10

        Text {
            objectName: "heldQuitTitle"
            Layout.fillWidth: true
            text: "Quillet did not quit"
            textFormat: Text.PlainText
            color: Theme.qlInkPrimary
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "heldQuitText"
            Layout.fillWidth: true
            text: banner.guard.heldMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.qlInkPrimary
            font.pixelSize: 12
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 20
            FlatTextButton {
                id: stayButton
                objectName: "heldQuitStay"
                text: "Stay open"
                tint: Theme.qlAccent
                font.pixelSize: 13
                font.weight: Font.DemiBold
                onClicked: banner.guard.stay()
            }
            FlatTextButton {
                objectName: "heldQuitAnyway"
                text: "Quit anyway"
                tint: Theme.qlDanger
                font.pixelSize: 13
                font.weight: Font.DemiBold
                onClicked: Qt.quit()
            }
        }
    }
}
