import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet
import "../kit"

// The header row: drawer button, goal menu under the title, search button, profile menu.
RowLayout {
    id: bar

    required property HomeViewModel home

    spacing: 10

    // The two menus are made from their own files the first time they open, then kept: start-up
    // compiles neither them nor the menu types behind them.
    property var menus: ({})
    function menu(name) {
        if (!menus[name]) {
            const component = Qt.createComponent(name === "goal" ? "GoalMenu.qml" : "ProfileMenu.qml")
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return null
            }
            menus[name] = component.createObject(name === "goal" ? goalMenuButton : profileButton, {home: bar.home})
        }
        return menus[name]
    }

    CircleIconButtonView {
        objectName: "drawerButton"
        icon: "menu_two"
        size: 38
        iconSize: 18
        color: "#E2E4E9"
        label: "Menu"
        onClicked: bar.home.openDrawer()
    }

    QuilletButton {
        id: goalMenuButton
        objectName: "goalMenuButton"
        // As wide as the title and the whole sub-title; short of room the sub-title gives way
        // down to the title alone. Both widths come from the texts, never from the width the bar
        // hands out: a size hint made from the bar's own width fed back into the bar's layout,
        // which looped (and then stopped laying the screen out) when the window got narrower
        // than the bar needs. Whole pixels, as the layout hands them out: a width rounded down
        // would cut the sub-title's last letters.
        readonly property real titleOnlyWidth: Math.ceil(leftPadding + rightPadding + titleText.implicitWidth
                                                         + chevron.width + syncDotBox.width + 3 * titleRow.spacing)
        implicitWidth: titleOnlyWidth + Math.ceil(subTitle.implicitWidth)
        Layout.fillWidth: true
        Layout.minimumWidth: titleOnlyWidth
        Layout.maximumWidth: implicitWidth
        leftPadding: 4
        topPadding: 6
        bottomPadding: 6
        rightPadding: 0
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        background: PointerFeedback {
            control: goalMenuButton
            radius: 8
        }
        onClicked: bar.menu("goal")?.open()

        FocusRing {
            control: goalMenuButton
            controlRadius: 8
        }

        contentItem: Row {
            id: titleRow
            spacing: 6
            Text {
                id: titleText
                anchors.verticalCenter: parent.verticalCenter
                text: "Quillet"
                color: Theme.qlInkPrimary
                font.pixelSize: 16
                font.weight: Font.Medium
            }
            Text {
                id: subTitle
                textFormat: Text.PlainText
                objectName: "headerSubTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, goalMenuButton.width - goalMenuButton.titleOnlyWidth))
                text: AppStore.headerSubTitle
                color: Theme.qlInkMuted
                font.pixelSize: 16
                font.weight: Font.Medium
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            QuilletVectorIcon {
                id: chevron
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 1
                size: 12
                name: "chevron_down"
                color: "#9A9CA6"
            }
            Item {
                id: syncDotBox
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 6
                Rectangle {
                    objectName: "syncDot"
                    x: 2
                    width: 6
                    height: 6
                    radius: 3
                    color: bar.home.syncDotColor
                }
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 4
    }

    CircleIconButtonView {
        objectName: "searchButton"
        icon: "search"
        size: 38
        iconSize: 17
        color: "#E2E4E9"
        label: "Search"
        onClicked: bar.home.openSearch()
    }

    QuilletButton {
        id: profileButton
        objectName: "profileButton"
        padding: 0
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        background: Item {}
        contentItem: Item {
            implicitWidth: 38
            implicitHeight: 38
            AvatarBadgeView {
                anchors.fill: parent
                letter: AppStore.userName
                size: 38
            }
            PointerFeedback {
                control: profileButton
                radius: width / 2
            }
        }
        onClicked: bar.menu("profile")?.open()

        FocusRing {
            control: profileButton
            controlRadius: width / 2
        }
    }
}
