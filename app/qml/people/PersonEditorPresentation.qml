import QtQuick
import Quillet
import "../common"

// The person editor, prefilled from the person the home screen is editing.
PresentationPopup {
    id: personEditorSheet
    objectName: "personEditorSheet"

    required property HomeViewModel home

    detent: "medium"
    backgroundColor: "#121318"
    content: PersonEditorSheet {
        person: personEditorSheet.home.editingPerson
        initialName: ""
        keepsPersonId: true
        onDismiss: personEditorSheet.close()
    }
    onClosed: home.closePersonEditor()
}
