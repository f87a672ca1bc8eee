import QtQuick
import QtQuick.Controls
import Quillet
import "../kit"

// A sheet's title bar: the title in the middle, a text button at the leading side and, when
// given a title, one at the trailing side.
Item {
    id: bar

    property string title
    property string leadingTitle: "Cancel"
    property string leadingName: "sheetCancel"
    property color leadingTint: Theme.qlInkPrimary
    property string trailingTitle
    property string trailingName: "sheetConfirm"
    property bool trailingEnabled: true
    property color trailingTint: Theme.qlAccent
    property bool trailingBold: true
    // Set to put a symbol button at the trailing side instead of a text one.
    property string trailingSymbol
    property string trailingLabel

    signal leadingClicked()
    signal trailingClicked()

    implicitHeight: 52
    width: parent ? parent.width : 0

    FlatTextButton {
        objectName: bar.leadingName
        x: 16 - leftPadding
        anchors.verticalCenter: parent.verticalCenter
        padding: 6
        text: bar.leadingTitle
        tint: bar.leadingTint
        font.pixelSize: 16
        onClicked: bar.leadingClicked()
    }

    Text {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bar.width - 180)
        text: bar.title
        textFormat: Text.PlainText
        color: Theme.qlInkStrong
        font.pixelSize: 16
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
    }

    FlatTextButton {
        objectName: bar.trailingName
        visible: bar.trailingTitle !== "" && bar.trailingSymbol === ""
        anchors.right: parent.right
        anchors.rightMargin: 16 - rightPadding
        anchors.verticalCenter: parent.verticalCenter
        padding: 6
        enabled: bar.trailingEnabled
        text: bar.trailingTitle
        tint: bar.trailingEnabled ? bar.trailingTint : Theme.qlInkDim
        font.pixelSize: 16
        font.weight: bar.trailingBold ? Font.DemiBold : Font.Normal
        onClicked: bar.trailingClicked()
    }

    FlatIconButton {
        objectName: bar.trailingName
        visible: bar.trailingSymbol !== ""
        anchors.right: parent.right
        anchors.rightMargin: 16 - rightPadding
        anchors.verticalCenter: parent.verticalCenter
        name: bar.trailingSymbol
        size: 18
        color: Theme.qlAccent
        Accessible.name: bar.trailingLabel
        onClicked: bar.trailingClicked()
    }
}
