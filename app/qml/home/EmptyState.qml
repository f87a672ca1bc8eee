import QtQuick
import QtQuick.Controls
import Quillet
import "../common"

// What fills the list area when the list is empty: the welcome block with its starter rows on
// the plain Today view, else a short message. A tap anywhere but a starter row takes the
// keyboard away from the composer.
Item {
    id: empty

    required property HomeViewModel home

    component StarterRow: QuietRowPressStyle {
        id: row
        property string iconName
        implicitHeight: 44
        width: parent ? parent.width : 0
        contentItem: Item {
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.001)
            }
            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                QuilletVectorIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 18
                    name: row.iconName
                    color: "#E4E6EC"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.text
                    textFormat: Text.PlainText
                    color: "#D8DCE4"
                    font.pixelSize: 14
                }
            }
        }
    }

    TapHandler {
        objectName: "emptyTapLayer"
        onTapped: empty.home.dismissKeyboard()
    }

    // Welcome: two equal flexible spaces, one above the nib (at least 40) and one between the
    // text and the rows (at least 36), share what the head, the rows and the 18 below leave.
    Item {
        objectName: "welcomeBlock"
        anchors.fill: parent
        visible: empty.home.showWelcome

        Column {
            id: welcomeHead
            width: parent.width
            y: Math.max(40, (parent.height - 18 - starters.height - height) / 2)
            spacing: 12
            CrystalNibIcon {
                objectName: "welcomeNib"
                anchors.horizontalCenter: parent.horizontalCenter
                size: 46
                withAura: true
            }
            Text {
                objectName: "welcomeText"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.width - 32)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: empty.home.welcomeText
                textFormat: Text.PlainText
                color: Theme.qlInkPrimary
                font.pixelSize: 24
            }
        }
        Column {
            id: starters
            x: 22
            width: parent.width - 44
            y: Math.max(welcomeHead.y + welcomeHead.height + 36, parent.height - 18 - height)
            spacing: 6
            StarterRow {
                objectName: "starterTask"
                iconName: "task"
                text: "Capture daily tasks fast"
                onClicked: empty.home.startTaskCapture()
            }
            StarterRow {
                objectName: "starterNote"
                iconName: "sparkle_outline"
                text: "Write notes or quick ideas"
                onClicked: empty.home.startNoteCapture()
            }
            StarterRow {
                objectName: "starterGoal"
                iconName: "person"
                text: "Set Goals for auto-tagging"
                onClicked: empty.home.startGoalSetup()
            }
        }
    }

    Column {
        objectName: "messageBlock"
        visible: !empty.home.showWelcome
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 12
        CrystalNibIcon {
            objectName: "messageNib"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 32
            withAura: true
        }
        Text {
            objectName: "emptyMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: empty.home.emptyMessage
            textFormat: Text.PlainText
            color: Theme.qlInkMuted
            font.pixelSize: 15
        }
    }
}
