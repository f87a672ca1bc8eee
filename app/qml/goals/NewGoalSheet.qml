import QtQuick
import Quillet
import "../common"

// The goal editor for a new goal, in the colour the home screen chose as it opened.
PresentationPopup {
    id: newGoalSheet
    objectName: "newGoalSheet"

    required property HomeViewModel home
    property int paletteIdx: 0

    detent: "medium"
    content: GoalEditorSheet {
        goal: null
        defaultPaletteIdx: newGoalSheet.paletteIdx
        onDismiss: newGoalSheet.close()
    }
    onClosed: home.showNewGoalSheet = false
}
