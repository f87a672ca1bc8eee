import QtQuick
import QtQuick.Controls
import Quillet
import "../common"

// The canvas's person and place hooks: the body's taps, long press, paste and picker requests go
// to the actions, whose flags present the location picker, the person picker and the person
// action dialog.
Item {
    id: root

    property CanvasPlaceAndPersonActions actions: null
    // The canvas body (RichCanvasTextView.qml).
    property Item editor: null
    property bool animated: true

    Connections {
        target: root.editor
        function onTapPerson(personId, name) { root.actions.handlePersonTap(personId, name) }
        function onLongPressPerson(utf16Location, personId, name) {
            root.actions.handlePersonLongPress(utf16Location, personId, name)
        }
        function onTapLocation(label, target) { root.actions.openLocationInAppleMaps(label, target) }
        function onPasteLocation(label, target) { root.actions.insertLocationInline(label, target) }
        function onRequestLocationPicker() { root.actions.requestLocationPicker() }
        function onRequestPersonPicker(query) { root.actions.requestPersonPicker(query) }
    }

    Connections {
        target: root.actions
        function onShowLocationSheetChanged() { root.follow(locationSheet, root.actions.showLocationSheet) }
        function onShowPersonSheetChanged() { root.follow(personSheet, root.actions.showPersonSheet) }
        function onShowPersonActionDialogChanged() {
            root.follow(personActions, root.actions.showPersonActionDialog)
        }
    }

    function follow(popup, shown) {
        if (shown && !popup.visible) popup.open()
        else if (!shown && popup.visible) popup.close()
    }

    PresentationPopup {
        id: locationSheet
        objectName: "locationPickerSheet"
        animated: root.animated
        backgroundColor: "#131418"
        content: LocationPickerSheet {
            actions: root.actions
            onDismiss: locationSheet.close()
        }
        onClosed: if (root.actions) root.actions.showLocationSheet = false
    }

    PresentationPopup {
        id: personSheet
        objectName: "personPickerSheet"
        animated: root.animated
        backgroundColor: "#131418"
        content: PersonPickerSheet {
            actions: root.actions
            animated: root.animated
            onDismiss: personSheet.close()
        }
        onClosed: if (root.actions) root.actions.showPersonSheet = false
    }

    PersonActionDialog {
        id: personActions
        actions: root.actions
    }
}
