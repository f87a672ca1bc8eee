import QtQuick
import Quillet
import "../common"

// Settings, as a sheet of the home screen.
PresentationPopup {
    id: settingsSheet
    objectName: "settingsSheet"

    required property HomeViewModel home

    content: SettingsView {
        onDismiss: settingsSheet.close()
        onContactsSettingsChanged: settingsSheet.home.preloadContacts()
    }
    onClosed: home.showSettings = false
}
