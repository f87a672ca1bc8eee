import QtQuick
import Quillet
import "../common"

// Contacts, as a sheet of the home screen.
PresentationPopup {
    id: peopleSheet
    objectName: "peopleSheet"

    required property HomeViewModel home

    content: PeopleManagementView {
        animated: peopleSheet.animated
        onDismiss: peopleSheet.close()
    }
    onClosed: home.showPeople = false
}
