import QtQuick
import QtQuick.Controls
import Quillet
import "kit"

// Shown instead of the app when its database cannot be used. A damaged file can be recovered from
// here into a new file, which then takes its place; the damaged file itself is never written.
ApplicationWindow {
    id: window
    required property string filePath
    required property string message
    // The damaged file's recovery; null for a file that could not be opened for another reason.
    property DatabaseRecoveryModel recovery: null
    readonly property int recoveryState: recovery ? recovery.state : DatabaseRecoveryModel.Ready

    width: 430
    // As tall as what it says, up to most of the screen; past that it scrolls.
    height: Math.min(Math.max(360, content.implicitHeight + 48),
                     Math.max(360, Screen.desktopAvailableHeight * 0.85))
    minimumWidth: 360
    visible: true
    title: "Quillet"
    // Return or Space starts the first step straight away: the recovery for a damaged file (which
    // writes only a new file), else the quit.
    Component.onCompleted: (recovery ? recoverButton : quitButton).forceActiveFocus(Qt.TabFocusReason)
    color: "#000000"
    palette.window: "#000000"
    palette.highlight: "#4285F4"

    onActiveFocusItemChanged: scroller.show(activeFocusItem)

    HeldKeyFilter {
        window: window
    }

    // Each step hands the keyboard on: while the recovery works, to what shows it working, so that
    // a key pressed again in haste reaches no button; once it stopped or failed, back to Recover (or
    // Try again); once it wrote a file (or read nothing, or the file is in place), to the report,
    // which no key presses, so that what came back and what was lost is read before a Tab reaches
    // Use recovered file. Quit gets it only from the user.
    Connections {
        target: window.recovery
        function onStateChanged() {
            const state = window.recovery.state
            const next = state === DatabaseRecoveryModel.Recovering || state === DatabaseRecoveryModel.Stopping ? busy
                       : state === DatabaseRecoveryModel.Ready || state === DatabaseRecoveryModel.Failed ? recoverButton
                       : reportText
            next.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    // Use recovered file counts as seen once a frame that draws it is under way: a press the window
    // takes before that was aimed at what stood there before (a second click meant for Try again),
    // and the mouse area over the button takes it.
    Connections {
        target: window
        enabled: useButton.visible && !useButton.seen
        function onAfterAnimating() { useButton.seen = true }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        // Brings the item the keyboard reached into view.
        function show(item) {
            if (!item) return
            // Places the column's children now: the step that changed them may not have been laid out yet.
            content.forceLayout()
            const top = item.mapToItem(content, 0, 0).y + content.y
            if (top < contentY)
                contentY = Math.max(0, top - 8)
            else if (top + item.height > contentY + height)
                contentY = Math.min(contentHeight - height, top + item.height - height + 8)
        }

        Column {
            id: content
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 14

            Label {
                width: parent.width
                text: "Quillet cannot open its database"
                color: "#FFFFFF"
                font.pixelSize: 20
                font.bold: true
                wrapMode: Text.Wrap
            }
            Label {
                textFormat: Text.PlainText
                objectName: "databaseFile"
                width: parent.width
                text: window.filePath
                color: "#C8CCD4"
                font.pixelSize: 13
                wrapMode: Text.WrapAnywhere
            }
            Label {
                textFormat: Text.PlainText
                objectName: "databaseMessage"
                width: parent.width
                text: window.message
                color: "#F87171"
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Label {
                textFormat: Text.PlainText
                objectName: "databaseAdvice"
                visible: window.recovery !== null
                width: parent.width
                text: "SQLite found this file damaged. Quillet has left it as it is and writes nothing more to it.\n\n"
                      + "Recover reads everything that can still be read into a new file beside it, and says what "
                      + "came back; this file is not changed."
                color: "#ECEEF2"
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Control {
                id: busy
                objectName: "recoveryBusy"
                visible: window.recoveryState === DatabaseRecoveryModel.Recovering
                         || window.recoveryState === DatabaseRecoveryModel.Stopping
                focusPolicy: Qt.TabFocus
                padding: 0
                Accessible.role: Accessible.StaticText
                Accessible.name: busyLabel.text

                contentItem: Row {
                    spacing: 10

                    // Three dots lit in turn.
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 5

                        Repeater {
                            model: 3

                            Rectangle {
                                required property int index
                                width: 7
                                height: 7
                                radius: 3.5
                                color: "#4285F4"
                                opacity: 0.4

                                SequentialAnimation on opacity {
                                    running: busy.visible
                                    loops: Animation.Infinite
                                    PauseAnimation { duration: index * 200 }
                                    NumberAnimation { to: 1; duration: 300 }
                                    NumberAnimation { to: 0.4; duration: 300 }
                                    PauseAnimation { duration: (2 - index) * 200 }
                                }
                            }
                        }
                    }
                    Label {
                        id: busyLabel
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: window.recoveryState === DatabaseRecoveryModel.Stopping
                              ? "Stopping…" : "Reading what can still be read…"
                        color: "#C8CCD4"
                        font.pixelSize: 14
                    }
                }

                // As the buttons' rings, a little past the line, so that it stays in line with the text.
                FocusRing {
                    control: busy
                    anchors.margins: -6
                    controlRadius: 5
                }
            }
            // Selectable, so that what it says can be copied; Tab reaches it.
            Rectangle {
                visible: reportText.text !== ""
                width: parent.width
                height: reportText.implicitHeight + 16
                radius: 6
                color: "#1A1D23"

                TextEdit {
                    id: reportText
                    objectName: "recoveryReport"
                    x: 8
                    y: 8
                    width: parent.width - 16
                    textFormat: TextEdit.PlainText
                    text: window.recovery ? window.recovery.report : ""
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnTab: true
                    selectedTextColor: "#FFFFFF"
                    selectionColor: "#4285F4"
                    color: window.recoveryState === DatabaseRecoveryModel.Failed
                           || window.recoveryState === DatabaseRecoveryModel.NothingRead ? "#F87171" : "#ECEEF2"
                    font.pixelSize: 14
                    wrapMode: TextEdit.Wrap
                }

                FocusRing {
                    control: reportText
                    shown: reportText.activeFocus
                    controlRadius: 6
                }
            }
            Row {
                spacing: 28

                FlatTextButton {
                    id: recoverButton
                    objectName: "recoverButton"
                    visible: window.recoveryState === DatabaseRecoveryModel.Ready && window.recovery !== null
                             || window.recoveryState === DatabaseRecoveryModel.Failed
                    text: window.recoveryState === DatabaseRecoveryModel.Failed ? "Try again" : "Recover"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    onClicked: window.recovery.recover()
                }
                FlatTextButton {
                    id: useButton
                    // A frame that draws it is under way.
                    property bool seen: false

                    objectName: "useRecoveredButton"
                    visible: window.recoveryState === DatabaseRecoveryModel.Recovered
                    text: "Use recovered file"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    onVisibleChanged: seen = false
                    onClicked: window.recovery.useRecovered()
                    // Handled, so that the release of a double click's second press clicks nothing:
                    // after a failure whose report was as tall as the recovery's, this button shows
                    // where Try again was, and a double click on that ends here.
                    onDoubleClicked: {}

                    // Takes the pointer's presses until the button is seen; hover still reaches it.
                    MouseArea {
                        anchors.fill: parent
                        enabled: !useButton.seen
                        acceptedButtons: Qt.AllButtons
                    }
                }
                FlatTextButton {
                    id: quitButton
                    objectName: "quitButton"
                    visible: window.recoveryState !== DatabaseRecoveryModel.Placed
                    text: "Quit"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    onClicked: Qt.exit(1)
                }
            }
        }
    }
}
