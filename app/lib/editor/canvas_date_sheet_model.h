#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <quillet/clock.h>

namespace quillet::app {

class BlankCanvasViewModel;

// The editor's date sheet: quick days (yesterday, today, tomorrow), "Clear" for tasks and a month
// calendar. Any choice is written at once through the store and closes the sheet; a write that
// storage refused is toasted and leaves the sheet open on the picked day. Days are
// "yyyy-MM-dd" in the device's zone; the calendar's selection is noon of its day on the device's
// wall clock, so it shows the item's own day in every zone. Owned by the editor's view model.
class CanvasDateSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by BlankCanvasViewModel")

    Q_PROPERTY(bool showDateSheet READ showDateSheet WRITE setShowDateSheet NOTIFY showDateSheetChanged)
    // Only tasks offer "Clear".
    Q_PROPERTY(bool showClear READ showClear NOTIFY showClearChanged)
    // The calendar's selected day.
    Q_PROPERTY(int pickerYear READ pickerYear NOTIFY pickerDateChanged)
    Q_PROPERTY(int pickerMonth READ pickerMonth NOTIFY pickerDateChanged)
    Q_PROPERTY(int pickerDay READ pickerDay NOTIFY pickerDateChanged)
    // The month the calendar shows (month 1-12) and its title, "December 2026".
    Q_PROPERTY(int shownYear READ shownYear NOTIFY shownMonthChanged)
    Q_PROPERTY(int shownMonth READ shownMonth NOTIFY shownMonthChanged)
    Q_PROPERTY(QString shownMonthTitle READ shownMonthTitle NOTIFY shownMonthChanged)
    // The day the keyboard stands on in the calendar (month 1-12): the selected day as the sheet
    // opens; the arrows move it, and the shown month follows it.
    Q_PROPERTY(int keyYear READ keyYear NOTIFY keyDayChanged)
    Q_PROPERTY(int keyMonth READ keyMonth NOTIFY keyDayChanged)
    Q_PROPERTY(int keyDay READ keyDay NOTIFY keyDayChanged)

public:
    explicit CanvasDateSheetModel(BlankCanvasViewModel& canvas);

    bool showDateSheet() const { return showDateSheet_; }
    void setShowDateSheet(bool show);
    bool showClear() const;
    Instant pickerDate() const { return pickerDate_; }
    int pickerYear() const;
    int pickerMonth() const;
    int pickerDay() const;
    int shownYear() const { return shownYear_; }
    int shownMonth() const { return shownMonth_; }
    QString shownMonthTitle() const;
    int keyYear() const { return keyDate_.year(); }
    int keyMonth() const { return keyDate_.month(); }
    int keyDay() const { return keyDate_.day(); }

    // The date chip: the calendar on the item's day, then the sheet.
    Q_INVOKABLE void openDateSheet();
    // The calendar's selection from the item's day; the current time when that is no day.
    Q_INVOKABLE void syncPickerDateFromItem();
    // A quick button's action: the day `offsetDays` calendar days from today in the device's zone.
    Q_INVOKABLE void quickDateBtn(int offsetDays);
    // Writes the day (an empty value clears it), re-reads the item and closes the sheet; when
    // storage refused it, toasts so and stays open.
    Q_INVOKABLE void applyPickedDateISO(const QVariant& iso);
    // A day tapped in the calendar (month 1-12): applied while the sheet is open and the day is
    // a new one, or the one whose write was just refused.
    Q_INVOKABLE void pickCalendarDay(int year, int month, int day);
    // The month before or after the shown one; the keyboard's day goes along, on the same day of
    // the month or that month's last.
    Q_INVOKABLE void showPreviousMonth();
    Q_INVOKABLE void showNextMonth();
    // The keyboard's day `days` days (or `months` months) on, shown in its month.
    Q_INVOKABLE void moveKeyDay(int days);
    Q_INVOKABLE void moveKeyMonth(int months);
    // Picks the keyboard's day as a tap on it would.
    Q_INVOKABLE void pickKeyDay();

    // Sets the selection; a new value while the sheet is open applies its day.
    void setPickerDate(Instant date);

signals:
    void showDateSheetChanged();
    void showClearChanged();
    void pickerDateChanged();
    void shownMonthChanged();
    void keyDayChanged();

private:
    std::shared_ptr<const icu::TimeZone> zone() const;
    Instant now() const;
    int pickerField(int field) const;
    void showMonthOf(Instant date);
    void moveShownMonth(int by);
    void setKeyDate(QDate date);
    // The keyboard's day on the selected one.
    void keyOnPicker();

    BlankCanvasViewModel& canvas_;
    bool showDateSheet_ = false;
    Instant pickerDate_ = 0;
    int shownYear_ = 1970;
    int shownMonth_ = 1;
    QDate keyDate_{1970, 1, 1};
    // The last write of a picked day was refused.
    bool failedApply_ = false;
};

} // namespace quillet::app
