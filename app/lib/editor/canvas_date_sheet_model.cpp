/*
 * Holds the selected instant, the shown month, the keyboard's day and whether the sheet is open.
 * Opening first copies the item's day into the selection and only then shows the sheet, because a
 * selection that changes while the sheet is open is written to the store. Calendar taps, quick
 * days and the keyboard's pick lead to applyPickedDateISO, which writes the day, re-reads the item
 * and closes the sheet unless the store refuses. Instants become days in the zone of the store's
 * clock, or in GMT without a store.
 */
#include "editor/canvas_date_sheet_model.h"

#include "editor/blank_canvas_view_model.h"
#include "store/app_store.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <quillet/ids.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace quillet::app {

namespace {

constexpr std::array<const char*, 12> monthNames{"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

// The fixed locale keeps the user's regional settings out of the arithmetic. Null when ICU cannot
// build the calendar, so each caller has its own fallback.
std::unique_ptr<icu::GregorianCalendar> calendarIn(const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

// Noon of the day on the zone's wall clock: never the day before or after, whatever the offset.
std::optional<Instant> localNoon(std::int64_t year, std::int64_t month, std::int64_t day, const icu::TimeZone& zone) {
    // An ICU calendar is lenient by default and would roll 31 February over into March, so the day
    // is checked first.
    if (!QuilletIDs::dateFromYMD(year, month, day)) return std::nullopt;
    auto calendar = calendarIn(zone);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // A new calendar starts at the current time, and set() below leaves its milliseconds alone.
    // Without clear() two calls for one day would give different instants, and pickCalendarDay
    // compares them for equality.
    calendar->clear();
    // ICU counts months from 0, so December goes in as 11.
    calendar->set(int32_t(year), int32_t(month - 1), int32_t(day), 12, 0, 0);
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return millis / 1000.0;
}

} // namespace

CanvasDateSheetModel::CanvasDateSheetModel(BlankCanvasViewModel& canvas) : QObject(&canvas), canvas_(canvas) {
    connect(&canvas_, &BlankCanvasViewModel::itemChanged, this, &CanvasDateSheetModel::showClearChanged);
    connect(&canvas_, &BlankCanvasViewModel::storeChanged, this, [this] {
        // Assigned directly, since setPickerDate would write today to the item if the sheet were
        // open.
        pickerDate_ = now();
        showMonthOf(pickerDate_);
        emit pickerDateChanged();
        keyOnPicker();
    });
    if (canvas_.store()) pickerDate_ = now();
    showMonthOf(pickerDate_);
    keyOnPicker();
}

std::shared_ptr<const icu::TimeZone> CanvasDateSheetModel::zone() const {
    return canvas_.store() ? canvas_.store()->services().clock.timeZone() : timeZoneNamed("GMT");
}

Instant CanvasDateSheetModel::now() const {
    return canvas_.store() ? canvas_.store()->services().clock.now() : 0;
}

void CanvasDateSheetModel::setShowDateSheet(bool show) {
    if (showDateSheet_ == show) return;
    showDateSheet_ = show;
    // Opening and closing both forget a refused write, so a repeated tap retries only within the
    // same showing of the sheet.
    failedApply_ = false;
    emit showDateSheetChanged();
}

bool CanvasDateSheetModel::showClear() const { return canvas_.loaded() && canvas_.item().kind == ItemKind::task; }

// Reads one ICU field of the selection in the current zone. A failure gives 0, from which
// keyOnPicker builds an invalid date that setKeyDate ignores.
int CanvasDateSheetModel::pickerField(int field) const {
    auto calendar = calendarIn(*zone());
    if (!calendar) return 0;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(pickerDate_ * 1000.0, status);
    const int value = calendar->get(UCalendarDateFields(field), status);
    return U_FAILURE(status) ? 0 : value;
}

int CanvasDateSheetModel::pickerYear() const { return pickerField(UCAL_EXTENDED_YEAR); }
int CanvasDateSheetModel::pickerMonth() const { return pickerField(UCAL_MONTH) + 1; }
int CanvasDateSheetModel::pickerDay() const { return pickerField(UCAL_DATE); }

// shownMonth_ has to stay within 1 to 12, as it indexes the table directly: 12 reads entry 11,
// "December".
QString CanvasDateSheetModel::shownMonthTitle() const {
    return QString::fromLatin1(monthNames[std::size_t(shownMonth_ - 1)]) + QLatin1Char(' ') +
           QString::number(shownYear_);
}

void CanvasDateSheetModel::showMonthOf(Instant date) {
    const auto ymd = QuilletIDs::parseYMD(QuilletIDs::localTodayISO(date, *zone()));
    if (!ymd) return;
    if (shownYear_ == ymd->year && shownMonth_ == ymd->month) return;
    shownYear_ = int(ymd->year);
    shownMonth_ = int(ymd->month);
    emit shownMonthChanged();
}

void CanvasDateSheetModel::moveShownMonth(int by) {
    // Counting in months carries a step over the year's end: from December 2026 one month on is
    // 2026 * 12 + 11 + 1 = 24324, which gives year 2027 and month 0 + 1.
    const int index = shownYear_ * 12 + (shownMonth_ - 1) + by;
    shownYear_ = index / 12;
    shownMonth_ = index % 12 + 1;
    emit shownMonthChanged();
    const QDate first(shownYear_, shownMonth_, 1);
    // Without the cut to the month's length, a step from 31 January to February would make an
    // invalid date, and the keyboard's day would stay behind in January.
    setKeyDate(QDate(shownYear_, shownMonth_, std::min(keyDate_.day(), first.daysInMonth())));
}

void CanvasDateSheetModel::showPreviousMonth() { moveShownMonth(-1); }
void CanvasDateSheetModel::showNextMonth() { moveShownMonth(1); }

void CanvasDateSheetModel::setKeyDate(QDate date) {
    // keyDate_ starts valid and invalid dates are dropped here, so day and month steps have a real
    // day to start from.
    if (!date.isValid() || date == keyDate_) return;
    keyDate_ = date;
    emit keyDayChanged();
}

void CanvasDateSheetModel::keyOnPicker() { setKeyDate(QDate(pickerYear(), pickerMonth(), pickerDay())); }

void CanvasDateSheetModel::moveKeyDay(int days) {
    setKeyDate(keyDate_.addDays(days));
    // The fields are set here because moveShownMonth would move the keyboard's day a second time.
    if (shownYear_ != keyDate_.year() || shownMonth_ != keyDate_.month()) {
        shownYear_ = keyDate_.year();
        shownMonth_ = keyDate_.month();
        emit shownMonthChanged();
    }
}

// Turned into a day count so that moveKeyDay brings the shown month along: from 31 January 2027
// one month is 28 days, to 28 February.
void CanvasDateSheetModel::moveKeyMonth(int months) {
    // Qt keeps the day, or takes the month's last where it has fewer days.
    moveKeyDay(int(keyDate_.daysTo(keyDate_.addMonths(months))));
}

void CanvasDateSheetModel::pickKeyDay() { pickCalendarDay(keyDate_.year(), keyDate_.month(), keyDate_.day()); }

// The item's day becomes its noon, the same instant a tap on that day gives, so tapping it again
// changes nothing. Without such a day the selection is the current time, so a tap on today
// normally still differs and is written.
void CanvasDateSheetModel::syncPickerDateFromItem() {
    std::optional<Instant> date;
    if (canvas_.loaded()) {
        if (const auto ymd = QuilletIDs::parseYMD(canvas_.item().effectiveDateISO(*zone())))
            date = localNoon(ymd->year, ymd->month, ymd->day, *zone());
    }
    // Set before the sheet opens, so it is no choice of the user's.
    pickerDate_ = date.value_or(now());
    emit pickerDateChanged();
    showMonthOf(pickerDate_);
    keyOnPicker();
}

void CanvasDateSheetModel::openDateSheet() {
    syncPickerDateFromItem();
    setShowDateSheet(true);
}

void CanvasDateSheetModel::quickDateBtn(int offsetDays) {
    Instant date = now();
    if (auto calendar = calendarIn(*zone())) {
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(date * 1000.0, status);
        // Adds calendar days, not spans of 24 hours: at 23:30 before a day of 23 hours, 24 hours
        // more would reach 00:30 two days on.
        calendar->add(UCAL_DATE, offsetDays, status);
        const UDate millis = calendar->getTime(status);
        if (U_SUCCESS(status)) date = millis / 1000.0;
    }
    applyPickedDateISO(QString::fromStdString(QuilletIDs::localTodayISO(date, *zone())));
}

// Without a store or a loaded item nothing is written and the sheet just closes.
void CanvasDateSheetModel::applyPickedDateISO(const QVariant& iso) {
    AppStore* store = canvas_.store();
    if (store && canvas_.loaded()) {
        const QString day = iso.toString();
        const bool stored = store->setItemDate(
            canvas_.item().id, day.isEmpty() ? std::nullopt : std::optional(day.toStdString()));
        canvas_.rereadItem();
        failedApply_ = !stored;
        if (!stored) {
            // Open with the day still picked, for another try.
            store->showToast(QStringLiteral("Failed to set date"));
            return;
        }
    }
    setShowDateSheet(false);
}

// setPickerDate ignores an unchanged instant, so the second try after a refusal has to call
// applyPickedDateISO itself.
void CanvasDateSheetModel::pickCalendarDay(int year, int month, int day) {
    const auto noon = localNoon(year, month, day, *zone());
    if (!noon) return;
    // The day picked in a refused try is picked already: a tap on it tries again.
    if (*noon == pickerDate_ && failedApply_ && showDateSheet_)
        applyPickedDateISO(QString::fromStdString(QuilletIDs::localTodayISO(*noon, *zone())));
    else
        setPickerDate(*noon);
}

void CanvasDateSheetModel::setPickerDate(Instant date) {
    if (pickerDate_ == date) return;
    // Stored before the write, so a refused day stays selected. With the sheet closed only the
    // selection moves.
    pickerDate_ = date;
    emit pickerDateChanged();
    if (showDateSheet_) applyPickedDateISO(QString::fromStdString(QuilletIDs::localTodayISO(date, *zone())));
}

} // namespace quillet::app
