import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The top bar's attach menu: files, photos or the camera.
QuilletMenu {
    id: menu

    signal files()
    signal photos()
    signal camera()

    MenuLabel {
        objectName: "canvasAttachFiles"
        title: QT_TRANSLATE_NOOP("MenuLabel", "Files")
        symbol: "doc"
        onTriggered: menu.files()
    }
    MenuLabel {
        objectName: "canvasAttachPhotos"
        title: QT_TRANSLATE_NOOP("MenuLabel", "Photos")
        symbol: "photo.on.rectangle"
        onTriggered: menu.photos()
    }
    MenuLabel {
        objectName: "canvasAttachCamera"
        title: QT_TRANSLATE_NOOP("MenuLabel", "Camera")
        symbol: "camera"
        onTriggered: menu.camera()
    }
}
