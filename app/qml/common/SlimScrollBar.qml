import QtQuick
import QtQuick.Controls

// A thin scroll indicator, shown while the content is taller than its view.
ScrollBar {
    id: bar
    policy: ScrollBar.AsNeeded
    padding: 2
    visible: size < 1
    contentItem: Rectangle {
        implicitWidth: 4
        radius: 2
        color: Qt.rgba(1, 1, 1, bar.pressed ? 0.45 : 0.28)
    }
}
