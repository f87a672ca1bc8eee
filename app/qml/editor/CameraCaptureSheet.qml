import QtQuick
import QtQuick.Controls
import QtMultimedia
import Quillet
import "../kit"

// The camera, full window: the live picture, "Cancel" at the top and a round shutter at the
// bottom. A shot is stored by the controller, which then closes the sheet.
Rectangle {
    id: sheet

    required property CanvasAttachmentController controller

    color: "#000000"

    VideoOutput {
        id: viewfinder
        objectName: "cameraPreview"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
    }

    Component.onCompleted: controller.startCamera(viewfinder.videoSink)

    FlatTextButton {
        objectName: "cameraCancel"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 20
        anchors.topMargin: 18
        text: "Cancel"
        tint: Theme.qlInkStrong
        font.pixelSize: 17
        Accessible.name: text
        onClicked: sheet.controller.cancelCamera()
    }

    QuilletButton {
        id: shutter
        objectName: "cameraShutter"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 36
        width: 72
        height: 72
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Take Photo"
        Accessible.role: Accessible.Button
        background: Rectangle {
            radius: width / 2
            color: "transparent"
            border.width: 4
            border.color: Theme.qlInkStrong
            Rectangle {
                anchors.centerIn: parent
                width: parent.width - 14
                height: width
                radius: width / 2
                color: shutter.down ? Theme.qlInkMuted : shutter.hovered ? Theme.qlInkPrimary : Theme.qlInkStrong
            }
        }
        onClicked: sheet.controller.takePhoto()
        FocusRing { control: shutter; controlRadius: shutter.width / 2 }
    }
}
