import QtQuick
import Quillet
import "../common"

// The drawer, as a cover of the home screen; what it handed over opens once it has closed.
PresentationPopup {
    id: drawerCover
    objectName: "drawerCover"

    required property HomeViewModel home
    property bool startWithSearch: false

    kind: "cover"
    content: DrawerView {
        isPresented: true
        animated: drawerCover.animated
        startWithSearch: drawerCover.startWithSearch
        onIsPresentedChanged: if (!isPresented) drawerCover.home.drawerPresented = false
        onSelectItem: item => drawerCover.home.drawerSelectItemId(item.id)
        onOpenPeople: drawerCover.home.drawerOpenPeople()
        onOpenSettings: drawerCover.home.drawerOpenSettings()
    }
    onClosed: {
        home.drawerPresented = false
        home.drawerDismissed()
    }
}
