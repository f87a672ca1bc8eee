import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// Placeholder for the side drawer: its inputs, the three hand-over callbacks and a close control.
Item {
    id: drawer

    // Two-way: writing false closes the drawer.
    property bool isPresented: true
    property bool startWithSearch: false

    signal selectItem(var item)
    signal openPeople()
    signal openSettings()

    Column {
        width: parent.width
        spacing: 8
        StandInHeader {
            title: drawer.startWithSearch ? "Search" : "Drawer"
            closeName: "drawerClose"
            onClose: drawer.isPresented = false
        }
        Text {
            objectName: "drawerSearchShown"
            x: 20
            text: drawer.startWithSearch ? "Search shown" : "Menu"
            color: Theme.qlInkMuted
            font.pixelSize: 13
        }
        Repeater {
            model: AppStore.recentItems
            delegate: Button {
                required property var model
                required property int index
                objectName: "drawerRecentItem_" + index
                visible: index < 8
                x: 20
                text: model.title
                onClicked: drawer.selectItem(AppStore.recentItems.get(index))
            }
        }
        Button {
            objectName: "drawerContacts"
            x: 20
            text: "Contacts"
            onClicked: drawer.openPeople()
        }
        Button {
            objectName: "drawerSettings"
            x: 20
            text: "Settings"
            onClicked: drawer.openSettings()
        }
    }
}
