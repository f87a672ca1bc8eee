import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// What a task row and a note row share: the leading slot (checkbox or note icon), the title
// button around the row's own title content, the pills strip and the more button. The row
// changes nothing itself; every tap goes out as a signal. `row` is the list model's row.
Item {
    id: frame

    property var row
    // Put into the 28-px slot before the title.
    property alias leading: leadingSlot.data
    // The title button's content.
    property alias titleContent: titleButton.contentItem

    signal tapped()
    signal attachmentTapped(string attachmentId)
    signal personTapped()
    signal personMenuRequested(Item anchor)
    signal linkTapped(string url)
    // anchor: the item the menu opens at; null to open it at the pointer.
    signal menuRequested(Item anchor)

    // The list's keyboard cursor is on this row (set by the list while it has the focus).
    property bool keyboardCurrent: false
    // The row's menu is open: the row keeps the pointer's tint, the menu now covering the pointer.
    property bool menuShown: false
    // Where the item menu opens when asked from the keyboard.
    readonly property Item menuAnchor: more

    implicitHeight: layout.implicitHeight + 12

    HoverHandler {
        id: rowHover
    }

    // The row answers the pointer with a faint rounded tint (stronger while its title is pressed,
    // and kept while its menu is open) and shows the list's keyboard cursor as a ring; at rest it
    // draws nothing.
    PointerFeedback {
        objectName: "rowFeedback"
        control: null
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 12
        color: titleButton.pressed ? pressTint : rowHover.hovered || frame.menuShown ? hoverTint : "transparent"

        FocusRing {
            objectName: "rowFocusRing"
            gap: 0
            controlRadius: 12
            shown: frame.keyboardCurrent
        }
    }

    // A right click anywhere on the row, or a long press on its title, opens the item menu; the
    // buttons take only the left button.
    ContextMenuArea {
        control: titleButton
        onMenuRequested: frame.menuRequested(null)
    }

    Row {
        id: layout
        x: 14
        y: 6
        width: frame.width - 28
        spacing: 11

        Item {
            id: leadingSlot
            width: 28
            height: 28
        }

        Column {
            width: layout.width - leadingSlot.width - more.width - 2 * layout.spacing
            spacing: 4

            AbstractButton {
                id: titleButton
                objectName: "titleButton"
                width: parent.width
                padding: 0
                topPadding: 3
                focusPolicy: Qt.NoFocus
                background: null
                onClicked: frame.tapped()
            }

            ItemPillsStrip {
                objectName: "pillsStrip"
                visible: frame.row ? frame.row.hasPillStrip : false
                width: parent.width
                height: visible ? implicitHeight : 0
                pills: frame.row ? frame.row.pills : []
                onPersonTapped: frame.personTapped()
                onPersonMenuRequested: (anchor) => frame.personMenuRequested(anchor)
                onRowMenuRequested: frame.menuRequested(null)
                onAttachmentTapped: (attachmentId) => frame.attachmentTapped(attachmentId)
                onLinkTapped: (url) => frame.linkTapped(url)
            }
        }

        MoreButton {
            id: more
            objectName: "moreButton"
            onClicked: frame.menuRequested(more)
        }
    }
}
