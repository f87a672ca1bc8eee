import QtQuick
import Quillet
import "../kit"

// The goal menu under the header's title: Today, the goals, New Goal. Made under the title button
// the first time it opens.
QuilletMenu {
    id: goalMenu

    required property HomeViewModel home

    objectName: "goalMenu"
    y: parent ? parent.height : 0

    MenuLabel {
        objectName: "goalMenuToday"
        title: "Today"
        symbol: "square.and.pencil"
        onTriggered: goalMenu.home.chooseToday()
    }
    MenuDivider {
        objectName: "goalMenuGoalsDivider"
        visible: goalMenu.home.goalMenuEntries.length > 0
        height: visible ? implicitHeight : 0
    }
    Instantiator {
        model: goalMenu.home.goalMenuEntries
        delegate: MenuLabel {
            required property var modelData
            required property int index
            objectName: "goalMenuGoal_" + index
            title: modelData.title
            symbol: modelData.symbol
            onTriggered: goalMenu.home.chooseGoal(modelData.id)
        }
        onObjectAdded: (index, object) => goalMenu.insertItem(index + 2, object)
        onObjectRemoved: (index, object) => goalMenu.removeItem(object)
    }
    MenuDivider {}
    MenuLabel {
        objectName: "goalMenuNewGoal"
        title: "New Goal"
        symbol: "plus"
        onTriggered: goalMenu.home.chooseNewGoal()
    }
}
