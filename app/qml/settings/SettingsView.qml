import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillet
import "../common"
import "../kit"

// The settings sheet: display name, sync mode, Host PC and key with test and sync, the address
// book folder and access, the place search server, and a summary of local storage. Edits stay on
// the screen until Save or Sync; Cancel (also Escape or a click outside) leaves the store as it was.
Rectangle {
    id: screen

    readonly property alias viewModel: vm

    signal dismiss()
    // A save changed the contacts folder or its access.
    signal contactsSettingsChanged()

    color: Theme.qlBgCanvas
    implicitWidth: 430
    implicitHeight: 800

    SettingsViewModel {
        id: vm
        objectName: "settingsViewModel"
        store: AppStore
        onDismissRequested: screen.dismiss()
        onContactsSettingsChanged: screen.contactsSettingsChanged()
    }

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        vm.cancel()
    }

    component SectionHeader: Text {
        textFormat: Text.PlainText
        leftPadding: 16
        topPadding: 18
        bottomPadding: 6
        color: Theme.qlInkMuted
        font.pixelSize: 13
        font.weight: Font.Medium
    }

    component SectionFooter: Text {
        textFormat: Text.PlainText
        leftPadding: 16
        rightPadding: 16
        topPadding: 6
        wrapMode: Text.WordWrap
        color: Theme.qlInkDim
        font.pixelSize: 12
    }

    component Card: Rectangle {
        default property alias rows: cardColumn.data
        width: parent ? parent.width : 0
        implicitHeight: cardColumn.implicitHeight + 8
        radius: 10
        color: Theme.qlCard
        Column {
            id: cardColumn
            y: 4
            x: 16
            width: parent.width - 32
        }
    }

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.qlInkMuted
        font.pixelSize: 12
    }

    component FormField: TextField {
        id: field
        padding: 0
        topPadding: 8
        bottomPadding: 8
        background: Rectangle {
            color: "transparent"
            Rectangle {
                visible: field.activeFocus
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.qlAccent
            }
        }
        color: Theme.qlInkStrong
        placeholderTextColor: Theme.qlInkDim
        selectionColor: Theme.qlAccent
        font.pixelSize: 15
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
    }

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: "#1E2026"
    }

    component ValueRow: RowLayout {
        property alias label: labelText.text
        property alias value: valueText.text
        property alias valueName: valueText.objectName
        width: parent ? parent.width : 0
        height: 40
        Text {
            id: labelText
            textFormat: Text.PlainText
            color: Theme.qlInkPrimary
            font.pixelSize: 15
        }
        Text {
            id: valueText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: Theme.qlInkMuted
            font.pixelSize: 15
        }
    }

    component Segment: QuilletButton {
        id: segment
        property bool selected: false
        implicitWidth: 72
        implicitHeight: 28
        padding: 0
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        Accessible.name: text
        background: Rectangle {
            radius: 7
            color: segment.selected ? "#3A3C44"
                 : segment.pressed ? Qt.rgba(1, 1, 1, 0.08)
                 : segment.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
        }
        // At 2 px it meets the track's own corners.
        FocusRing { control: segment; controlRadius: 7 }
        contentItem: Text {
            textFormat: Text.PlainText
            text: segment.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: segment.selected ? Theme.qlInkStrong : Theme.qlInkMuted
            font.pixelSize: 13
            font.weight: segment.selected ? Font.DemiBold : Font.Medium
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- Toolbar ----
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            FlatTextButton {
                objectName: "settingsCancel"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                tint: Theme.qlAccent
                font.pixelSize: 16
                onClicked: vm.cancel()
            }
            Text {
                anchors.centerIn: parent
                text: "Settings"
                color: Theme.qlInkStrong
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            FlatTextButton {
                objectName: "settingsSave"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Save"
                enabled: !vm.isSaving
                tint: Theme.qlAccent
                font.pixelSize: 16
                font.weight: Font.DemiBold
                onClicked: vm.save()
            }
        }

        // Settings that did not reach storage: where and why, right under Save.
        Text {
            objectName: "settingsSaveError"
            Layout.fillWidth: true
            visible: vm.saveError !== ""
            leftPadding: 16
            rightPadding: 16
            bottomPadding: 8
            text: vm.saveError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.qlDanger
            font.pixelSize: 13
        }

        Flickable {
            id: scroller
            objectName: "settingsScroll"
            FocusInView { flickable: scroller }
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: form.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: SlimScrollBar {}

            Column {
                id: form
                x: 16
                width: scroller.width - 32

                // ---- Display name ----
                SectionHeader { text: "Display Name" }
                Card {
                    FormField {
                        objectName: "settingsUserName"
                        width: parent.width
                        text: vm.userName
                        placeholderText: "Ilvo"
                        onTextEdited: vm.userName = text
                    }
                }

                // ---- Sync ----
                SectionHeader { text: "Multi-Device Sync" }
                Card {
                    RowLayout {
                        width: parent.width
                        height: 44
                        Text {
                            Layout.fillWidth: true
                            text: "Sync Mode"
                            color: Theme.qlInkPrimary
                            font.pixelSize: 15
                        }
                        Rectangle {
                            implicitWidth: segments.implicitWidth + 4
                            implicitHeight: segments.implicitHeight + 4
                            radius: 9
                            color: "#1E2026"
                            Row {
                                id: segments
                                x: 2
                                y: 2
                                Segment {
                                    objectName: "settingsModeLocal"
                                    text: "Local"
                                    selected: vm.syncMode === "local"
                                    onClicked: vm.syncMode = "local"
                                }
                                Segment {
                                    objectName: "settingsModeClient"
                                    text: "Client"
                                    selected: vm.syncMode === "client"
                                    onClicked: vm.syncMode = "client"
                                }
                            }
                        }
                    }
                    Column {
                        objectName: "settingsClientRows"
                        visible: vm.isClient
                        width: parent.width
                        Divider {}
                        Column {
                            width: parent.width
                            topPadding: 8
                            spacing: 4
                            Caption { text: "Host PC URL (NetBird)" }
                            FormField {
                                objectName: "settingsHostURL"
                                width: parent.width
                                text: vm.hostURL
                                placeholderText: "http://100.x.x.x:8787"
                                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                                onTextEdited: vm.hostURL = text
                            }
                        }
                        Divider {}
                        Column {
                            width: parent.width
                            topPadding: 8
                            spacing: 4
                            Caption { text: "API Key (X-API-Key)" }
                            FormField {
                                objectName: "settingsApiKey"
                                width: parent.width
                                text: vm.apiKey
                                echoMode: TextInput.Password
                                placeholderText: "Shared secret token..."
                                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                                onTextEdited: vm.apiKey = text
                            }
                        }
                        Divider {}
                        RowLayout {
                            width: parent.width
                            height: 44
                            spacing: 14
                            FlatTextButton {
                                id: testButton
                                objectName: "settingsTest"
                                enabled: !vm.isBusy
                                implicitWidth: Math.max(testLabel.implicitWidth, 24)
                                implicitHeight: 28
                                text: "Test"
                                tint: Theme.qlAccent
                                font.pixelSize: 15
                                focusPolicy: Qt.TabFocus
                                contentItem: Item {
                                    Text {
                                        id: testLabel
                                        textFormat: Text.PlainText
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: !vm.isBusy
                                        text: testButton.text
                                        color: testButton.tint
                                        font: testButton.font
                                    }
                                    // A small spinner: a faint ring and a dot running round it.
                                    Item {
                                        objectName: "settingsBusy"
                                        anchors.centerIn: parent
                                        visible: vm.isBusy
                                        width: 18
                                        height: 18
                                        Rectangle {
                                            anchors.fill: parent
                                            radius: width / 2
                                            color: "transparent"
                                            border.width: 2
                                            border.color: Qt.rgba(Theme.qlInkMuted.r, Theme.qlInkMuted.g, Theme.qlInkMuted.b, 0.35)
                                        }
                                        Item {
                                            anchors.fill: parent
                                            RotationAnimator on rotation {
                                                running: vm.isBusy
                                                from: 0
                                                to: 360
                                                duration: 900
                                                loops: Animation.Infinite
                                            }
                                            Rectangle {
                                                x: parent.width / 2 - 2
                                                y: 0
                                                width: 4
                                                height: 4
                                                radius: 2
                                                color: Theme.qlInkPrimary
                                            }
                                        }
                                    }
                                }
                                onClicked: vm.runTestConnection()
                            }
                            Item { Layout.fillWidth: true }
                            FlatTextButton {
                                objectName: "settingsSync"
                                enabled: !vm.isBusy
                                opacity: enabled ? 1 : 0.4
                                text: "Sync"
                                tint: Theme.qlAccent
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                focusPolicy: Qt.TabFocus
                                onClicked: vm.runSyncNow()
                            }
                        }
                        Text {
                            objectName: "settingsStatus"
                            visible: vm.statusMessage !== ""
                            width: parent.width
                            bottomPadding: 8
                            text: vm.statusMessage
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            color: vm.statusColor
                            font.pixelSize: 13
                        }
                    }
                }
                SectionFooter {
                    objectName: "settingsSyncFooter"
                    width: parent.width
                    text: vm.syncFooter
                }

                // ---- Address book ----
                SectionHeader { text: "Address Book" }
                Card {
                    Column {
                        width: parent.width
                        topPadding: 8
                        spacing: 4
                        Caption { text: "Contacts folder" }
                        RowLayout {
                            width: parent.width
                            spacing: 10
                            FormField {
                                objectName: "settingsContactsFolder"
                                Layout.fillWidth: true
                                text: vm.contactsFolder
                                placeholderText: "~/.local/share/contacts"
                                onTextEdited: vm.contactsFolder = text
                            }
                            FlatTextButton {
                                objectName: "settingsChooseFolder"
                                text: "Choose…"
                                tint: Theme.qlAccent
                                font.pixelSize: 15
                                focusPolicy: Qt.TabFocus
                                onClicked: folderDialog.open()
                            }
                        }
                    }
                    Divider {}
                    RowLayout {
                        width: parent.width
                        height: 44
                        Text {
                            Layout.fillWidth: true
                            text: "Allow reading this folder"
                            color: Theme.qlInkPrimary
                            font.pixelSize: 15
                        }
                        QuilletButton {
                            id: accessSwitch
                            objectName: "settingsContactsAccess"
                            checkable: true
                            checked: vm.contactsAccess
                            implicitWidth: 46
                            implicitHeight: 28
                            padding: 0
                            hoverEnabled: true
                            focusPolicy: Qt.TabFocus
                            Accessible.role: Accessible.CheckBox
                            Accessible.name: "Allow reading this folder"
                            onToggled: vm.contactsAccess = checked
                            background: Rectangle {
                                radius: height / 2
                                color: accessSwitch.checked ? Theme.qlSuccess
                                     : accessSwitch.hovered ? "#34363F" : "#2A2C34"
                                border.width: accessSwitch.visualFocus ? 2 : 0
                                border.color: Theme.qlAccent
                            }
                            contentItem: Item {
                                Rectangle {
                                    x: accessSwitch.checked ? parent.width - width - 2 : 2
                                    y: 2
                                    width: 24
                                    height: 24
                                    radius: 12
                                    color: accessSwitch.pressed ? "#D8D8DC" : "white"
                                }
                            }
                        }
                    }
                }

                // ---- Places ----
                SectionHeader { text: "Places" }
                Card {
                    Column {
                        width: parent.width
                        topPadding: 8
                        spacing: 4
                        Caption { text: "Place search server" }
                        FormField {
                            objectName: "settingsPlaceServer"
                            width: parent.width
                            text: vm.placeSearchURL
                            placeholderText: "https://nominatim.openstreetmap.org"
                            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                            onTextEdited: vm.placeSearchURL = text
                        }
                    }
                }
                SectionFooter {
                    width: parent.width
                    text: "Leave empty to turn place search off."
                }

                // ---- Local storage ----
                SectionHeader { text: "Local Storage" }
                Card {
                    ValueRow { label: "Database"; value: "quillet.db"; valueName: "settingsDatabase" }
                    Divider {}
                    ValueRow { label: "Sync Status"; value: AppStore.syncStatusText; valueName: "settingsSyncStatus" }
                    Divider {}
                    ValueRow { label: "Last Seq"; value: vm.lastSeqText; valueName: "settingsLastSeq" }
                    Divider {}
                    ValueRow { label: "Pending Outbox"; value: vm.outboxText; valueName: "settingsOutbox" }
                    Divider {}
                    ValueRow { label: "Device ID"; value: vm.deviceIdText; valueName: "settingsDeviceId" }
                }
            }
        }
    }

    FolderDialog {
        id: folderDialog
        title: "Contacts folder"
        onAccepted: vm.chooseFolder(selectedFolder)
    }
}
