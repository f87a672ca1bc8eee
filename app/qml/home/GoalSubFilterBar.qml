import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// The five pills that narrow the list while a goal is open.
Flickable {
    id: strip

    required property HomeViewModel home

    implicitHeight: pills.implicitHeight + 8
    contentWidth: pills.implicitWidth + 36
    contentHeight: pills.implicitHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: pills
        x: 18
        spacing: 6

        Repeater {
            model: strip.home.subFilterEntries
            delegate: QuilletButton {
                id: pill
                required property var modelData
                objectName: "subFilterPill_" + modelData.value
                readonly property bool selected: modelData.selected
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                onClicked: strip.home.tapSubFilter(modelData.value)

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                contentItem: Text {
                    textFormat: Text.PlainText
                    text: pill.modelData.label
                    color: pill.selected ? "white" : Theme.qlInkMuted
                    font.pixelSize: 12
                    font.weight: pill.selected ? Font.DemiBold : Font.Normal
                }
                background: Rectangle {
                    radius: height / 2
                    color: pill.selected ? "#1E2028" : "transparent"
                    border.width: pill.selected ? 1 : 0
                    border.color: "#343846"
                    PointerFeedback {
                        control: pill
                        radius: height / 2
                    }
                }
                FocusRing {
                    control: pill
                    controlRadius: height / 2
                }
            }
        }
    }
}
