import QtQuick
import QtQuick.Controls
import Quillet

// Every piece of the visual kit in one place, for the screenshot test and a look by eye.
Rectangle {
    id: gallery

    implicitWidth: 940
    implicitHeight: content.implicitHeight + 40
    color: Theme.qlBgCanvas

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.qlInkMuted
        font.pixelSize: 11
    }

    component Chip: Rectangle {
        property alias text: label.text
        property real chipHeight: 26
        implicitWidth: label.implicitWidth + 20
        implicitHeight: chipHeight
        radius: 8
        color: Theme.qlSurface
        border.width: 1
        border.color: Theme.qlBorderCircle
        Text {
            id: label
            textFormat: Text.PlainText
            x: 10
            y: 5
            color: Theme.qlDoffSand
            font.pixelSize: 13
        }
    }

    Column {
        id: content
        x: 20
        y: 20
        width: gallery.width - 40
        spacing: 24

        Flow {
            objectName: "icons"
            width: parent.width
            spacing: 6
            Repeater {
                model: IconCatalog.iconNames.concat(IconCatalog.symbolNames)
                delegate: Rectangle {
                    required property string modelData
                    width: 108
                    height: 62
                    radius: 6
                    color: Theme.qlCard
                    Row {
                        x: 8
                        y: 8
                        spacing: 10
                        QuilletVectorIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 18
                            name: modelData
                            color: Theme.qlInkPrimary
                        }
                        QuilletVectorIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 24
                            name: modelData
                            color: Theme.qlInkPrimary
                        }
                    }
                    Caption {
                        x: 8
                        y: 42
                        width: parent.width - 12
                        text: modelData
                        font.pixelSize: 9
                        elide: Text.ElideRight
                    }
                }
            }
        }

        Row {
            objectName: "marks"
            spacing: 22
            CrystalNibIcon {
                objectName: "nibPlain"
                size: 72
            }
            CrystalNibIcon {
                objectName: "nibAura"
                size: 72
                withAura: true
            }
            CrystalNibIcon {
                size: 120
                withAura: true
            }
            CircleIconButtonView {
                objectName: "buttonWithoutDot"
                anchors.verticalCenter: parent.verticalCenter
                icon: "menu_two"
                size: 38
                iconSize: 18
            }
            CircleIconButtonView {
                objectName: "buttonWithDot"
                anchors.verticalCenter: parent.verticalCenter
                icon: "bell"
                size: 38
                iconSize: 18
                showDot: true
            }
            CircleIconButtonView {
                anchors.verticalCenter: parent.verticalCenter
                icon: "gear"
                size: 48
                iconSize: 22
                color: Theme.qlAccent
                showDot: true
            }
            AvatarBadgeView {
                objectName: "badgeAna"
                anchors.verticalCenter: parent.verticalCenter
                letter: "  ana"
                size: 38
            }
            AvatarBadgeView {
                objectName: "badgeEmpty"
                anchors.verticalCenter: parent.verticalCenter
                letter: ""
                size: 40
            }
            AvatarBadgeView {
                objectName: "badgeElodie"
                anchors.verticalCenter: parent.verticalCenter
                letter: "Élodie"
                size: 56
            }
            AvatarBadgeView {
                objectName: "badgeBlank"
                anchors.verticalCenter: parent.verticalCenter
                letter: "   "
                size: 20
            }
        }

        Row {
            objectName: "chips"
            spacing: 30
            Repeater {
                model: [220, 360]
                delegate: Column {
                    id: chipColumn
                    required property int modelData
                    spacing: 6
                    Caption {
                        text: "width " + chipColumn.modelData
                    }
                    Rectangle {
                        width: chipColumn.modelData
                        height: flow.height
                        color: Theme.qlCard
                        FlowChipLayout {
                            id: flow
                            objectName: "flow" + chipColumn.modelData
                            width: parent.width
                            spacing: 6
                            Chip { text: "Today"; chipHeight: 20 }
                            Chip { text: "urgent"; chipHeight: 28 }
                            Chip { text: "@Ana Wijaya" }
                            Chip { text: "#work" }
                            Repeater {
                                model: ["13:00", "Quillet launch goal", "waiting"]
                                delegate: Chip {
                                    required property string modelData
                                    text: modelData
                                }
                            }
                            Chip { text: "a chip far too wide for the narrow flow" }
                            Chip { text: "note" }
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "menu"
            width: 260
            height: menuColumn.implicitHeight + 12
            radius: 10
            color: Theme.qlSurface
            border.width: 1
            border.color: Theme.qlBorderCircle
            Column {
                id: menuColumn
                y: 6
                width: parent.width
                MenuLabel { width: parent.width; title: "Open Goal"; symbol: "chevron.right" }
                MenuLabel { width: parent.width; title: "Edit Goal"; symbol: "pencil" }
                MenuLabel { width: parent.width; title: "Copy"; symbol: "doc.on.doc" }
                MenuLabel { width: parent.width; title: "Archive"; symbol: "archivebox" }
                MenuLabel { width: parent.width; title: "Delete"; symbol: "trash"; destructive: true }
            }
        }

        Column {
            spacing: 6
            Caption { text: "backdrop 430 x 600" }
            BottomAuroraBackground {
                objectName: "aurora430"
                width: 430
                height: 600
            }
        }

        Column {
            spacing: 6
            Caption { text: "backdrop 900 x 600" }
            BottomAuroraBackground {
                objectName: "aurora900"
                width: 900
                height: 600
            }
        }
    }
}
