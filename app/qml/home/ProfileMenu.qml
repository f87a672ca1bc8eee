import QtQuick
import Quillet
import "../kit"

// The profile menu: the user's header, Done, the sync entry and Settings. Made under the profile
// button the first time it opens, its right edge on the button's.
QuilletMenu {
    id: profileMenu

    required property HomeViewModel home

    objectName: "profileMenu"
    y: parent ? parent.height : 0
    x: parent ? parent.width - width : 0

    MenuHeaderLabel {
        objectName: "profileMenuHeader"
        text: profileMenu.home.profileHeader
    }
    MenuLabel {
        objectName: "profileMenuDone"
        title: "Done"
        symbol: "checkmark"
        onTriggered: profileMenu.home.chooseDone()
    }
    MenuLabel {
        objectName: "profileMenuSync"
        title: profileMenu.home.syncMenuTitle
        symbol: "arrow.triangle.2.circlepath"
        onTriggered: profileMenu.home.chooseSyncNow()
    }
    MenuLabel {
        objectName: "profileMenuSettings"
        title: "Settings"
        symbol: "gearshape"
        onTriggered: profileMenu.home.chooseSettings()
    }
}
