import QtQuick
import Quillet
import "../kit"

// Placeholder for the contacts screen: a title and a close control.
Item {
    id: screen

    signal dismiss()

    StandInHeader {
        title: "Contacts"
        closeName: "peopleClose"
        onClose: screen.dismiss()
    }
}
