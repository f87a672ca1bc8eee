import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// Suggestions for the "@" word at the end of the composer's line: stored people first, then device
// contacts not yet stored. Takes no room when there is nothing to suggest.
Item {
    id: strip

    required property ComposerModel composer

    implicitHeight: composer.suggestions.count > 0 ? row.implicitHeight : 0
    visible: composer.suggestions.count > 0

    Flickable {
        anchors.fill: parent
        contentWidth: row.implicitWidth + 32
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            x: 16
            spacing: 8

            Repeater {
                model: strip.composer.suggestions
                delegate: QuilletButton {
                    id: suggestion

                    required property int index
                    required property var record
                    readonly property bool isContact: record.kind === "contact"

                    objectName: "suggestion_" + index
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 6
                    bottomPadding: 6
                    focusPolicy: Qt.TabFocus
                    hoverEnabled: true
                    Accessible.name: record.name
                    onClicked: strip.composer.pickSuggestion(index)

                    contentItem: Row {
                        spacing: 5
                        QuilletVectorIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: suggestion.isContact ? 10 : 11
                            height: width
                            name: suggestion.isContact ? "iphone" : "person"
                            color: suggestion.isContact ? Theme.qlDoffLink : Theme.qlDoffMauve
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: suggestion.record.name
                            color: suggestion.isContact ? Theme.qlInkPrimary : "white"
                            font.pixelSize: 12
                            font.weight: Font.Medium
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            visible: suggestion.record.org !== ""
                            text: "· " + suggestion.record.org
                            color: Theme.qlInkMuted
                            font.pixelSize: 11
                        }
                    }

                    background: Rectangle {
                        readonly property color stroke: suggestion.isContact ? Theme.qlDoffLink : Theme.qlDoffMauve
                        radius: height / 2
                        color: suggestion.isContact ? "#141822" : "#181A24"
                        border.width: 1
                        border.color: Qt.rgba(stroke.r, stroke.g, stroke.b, suggestion.isContact ? 0.38 : 0.45)
                        PointerFeedback {
                            control: suggestion
                            radius: height / 2
                        }
                    }

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }

                    FocusRing {
                        control: suggestion
                        controlRadius: height / 2
                    }
                }
            }
        }
    }
}
