import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet
import "../kit"

// The date sheet's content: "Yesterday", "Today", "Tomorrow" (and "Clear" for tasks) over a month
// calendar. Every choice is applied by the model at once and closes the sheet.
Item {
    id: sheet

    required property CanvasDateSheetModel model

    readonly property var calendarLocale: Qt.locale("en_US")

    // The sheet opens on the calendar, with its day's ring when the keyboard opened it.
    property bool byKeyboard: false
    function takeKeyboard() {
        grid.forceActiveFocus(byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    component Capsule: AbstractButton {
        id: capsule
        property color ink: Theme.qlInkPrimary
        property real horizontalInset: 11
        leftPadding: horizontalInset
        rightPadding: horizontalInset
        topPadding: 6
        bottomPadding: 6
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        background: Rectangle {
            radius: height / 2
            color: Theme.qlSurface
            PointerFeedback { control: capsule; radius: parent.radius }
        }
        contentItem: Text {
            text: capsule.text
            textFormat: Text.PlainText
            color: capsule.ink
            font.pixelSize: 12
            font.weight: Font.Medium
        }
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        FocusRing { control: capsule; controlRadius: capsule.height / 2 }
    }
    component QuickDateBtn: Capsule {
        property int offsetDays
        onClicked: sheet.model.quickDateBtn(offsetDays)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            spacing: 8
            QuickDateBtn { objectName: "dateYesterday"; text: "Yesterday"; offsetDays: -1 }
            QuickDateBtn { objectName: "dateToday"; text: "Today"; offsetDays: 0 }
            QuickDateBtn { objectName: "dateTomorrow"; text: "Tomorrow"; offsetDays: 1 }
            Capsule {
                objectName: "dateClear"
                visible: sheet.model.showClear
                text: "Clear"
                ink: Theme.qlInkMuted
                horizontalInset: 10
                onClicked: sheet.model.applyPickedDateISO(null)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "dateMonthTitle"
                Layout.fillWidth: true
                text: sheet.model.shownMonthTitle
                textFormat: Text.PlainText
                color: Theme.qlInkPrimary
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            FlatIconButton {
                objectName: "datePreviousMonth"
                name: "chevron_left"
                size: 14
                color: Theme.qlAccent
                Accessible.name: "Previous Month"
                onClicked: sheet.model.showPreviousMonth()
            }
            FlatIconButton {
                objectName: "dateNextMonth"
                name: "chevron_right"
                size: 14
                color: Theme.qlAccent
                Accessible.name: "Next Month"
                onClicked: sheet.model.showNextMonth()
            }
        }

        DayOfWeekRow {
            Layout.fillWidth: true
            locale: sheet.calendarLocale
            delegate: Text {
                textFormat: Text.PlainText
                required property string shortName
                text: shortName.toUpperCase()
                horizontalAlignment: Text.AlignHCenter
                color: Theme.qlInkDim
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }

        // The month's days. The keyboard stands on one of them, the selected day as the sheet
        // opens: the arrows move it a day or a week, Page Up and Page Down a month, and Space or
        // Return picks it, as a tap would.
        MonthGrid {
            id: grid
            objectName: "dateCalendar"
            Layout.fillWidth: true
            Layout.fillHeight: true
            padding: 0
            focusPolicy: Qt.TabFocus
            Accessible.name: "Date"

            // An arrow was pressed since the calendar took the focus: its day's ring shows also
            // when the focus came with the sheet rather than by Tab.
            property bool keyed: false
            readonly property bool ringShown: visualFocus || (activeFocus && keyed)
            onActiveFocusChanged: if (!activeFocus) keyed = false

            function move(event, days, months) {
                event.accepted = true
                keyed = true
                if (months !== 0) sheet.model.moveKeyMonth(months)
                else sheet.model.moveKeyDay(days)
            }
            function pick(event) {
                event.accepted = true
                keyed = true
                if (!event.isAutoRepeat) sheet.model.pickKeyDay()
            }
            Keys.onLeftPressed: event => move(event, -1, 0)
            Keys.onRightPressed: event => move(event, 1, 0)
            Keys.onUpPressed: event => move(event, -7, 0)
            Keys.onDownPressed: event => move(event, 7, 0)
            Keys.onSpacePressed: event => pick(event)
            Keys.onReturnPressed: event => pick(event)
            Keys.onEnterPressed: event => pick(event)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_PageUp) move(event, 0, -1)
                else if (event.key === Qt.Key_PageDown) move(event, 0, 1)
            }

            locale: sheet.calendarLocale
            year: sheet.model.shownYear
            month: sheet.model.shownMonth - 1
            delegate: Item {
                id: cell
                required property int day
                required property int month
                required property int year
                readonly property bool inMonth: month === grid.month
                readonly property bool selected: year === sheet.model.pickerYear
                                                 && month + 1 === sheet.model.pickerMonth
                                                 && day === sheet.model.pickerDay
                readonly property bool keyDay: inMonth && year === sheet.model.keyYear
                                               && month + 1 === sheet.model.keyMonth
                                               && day === sheet.model.keyDay
                objectName: inMonth ? "dateDay_" + day : ""
                implicitHeight: 30
                Rectangle {
                    anchors.centerIn: parent
                    width: 30
                    height: 30
                    radius: 15
                    color: cell.selected ? Theme.qlAccent
                         : dayHover.hovered && cell.inMonth ? Theme.qlSurface : "transparent"
                    // Kept a little further off the selected day's accent disc.
                    FocusRing {
                        shown: grid.ringShown && cell.keyDay
                        gap: cell.selected ? 3 : 2
                        controlRadius: 15
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: cell.day
                    color: cell.selected ? Theme.qlInkStrong : cell.inMonth ? Theme.qlInkPrimary : Theme.qlInkDim
                    opacity: cell.inMonth ? 1 : 0.45
                    font.pixelSize: 14
                    font.weight: cell.selected ? Font.DemiBold : Font.Normal
                }
                HoverHandler { id: dayHover; cursorShape: cell.inMonth ? Qt.PointingHandCursor : Qt.ArrowCursor }
                TapHandler {
                    enabled: cell.inMonth
                    onTapped: sheet.model.pickCalendarDay(cell.year, cell.month + 1, cell.day)
                }
            }
        }
    }
}
