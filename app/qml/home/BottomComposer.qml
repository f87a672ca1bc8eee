import QtQuick
import Quillet
import "../kit"

// Placeholder for the quick-capture composer: its 54-point bar.
Item {
    id: composer

    required property HomeViewModel home

    implicitHeight: 54
}
