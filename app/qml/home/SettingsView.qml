import QtQuick
import Quillet
import "../kit"

// Placeholder for the settings screen: a title and a close control.
Item {
    id: screen

    signal dismiss()

    StandInHeader {
        title: "Settings"
        closeName: "settingsClose"
        onClose: screen.dismiss()
    }
}
