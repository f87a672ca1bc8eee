// The editor's date sheet: which buttons it offers, the day each choice writes in the device's
// zone, the day the calendar opens on, what a tap on the selected day does, and a refused write.
#include "editor/blank_canvas_view_model.h"
#include "support/store_fixture.h"
#include "support/toast_text.h"

#include <functional>
#include <gtest/gtest.h>
#include <quillet/item_patch.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

struct Sheet {
    StoreFixture f;
    AppStore* store = nullptr;
    Item item;
    std::unique_ptr<BlankCanvasViewModel> vm;

    Sheet(ItemKind kind, std::optional<std::string> targetDate, const std::string& zone = "Asia/Jakarta",
          Instant now = StoreFixture::defaultNow) {
        f.setTimeZone(zone);
        f.setNow(now);
        store = &f.store();
        item = store->repo().createItem("Rapat", "Rapat", kind, ItemStatus::todo, ItemPriority::normal, "",
                                        targetDate);
        store->reloadAll();
        vm = std::make_unique<BlankCanvasViewModel>();
        vm->setStore(store);
        vm->setItemId(QString::fromStdString(item.id));
    }
    CanvasDateSheetModel& sheet() { return *vm->dateSheet(); }
    std::optional<std::string> storedDay() { return store->repo().getItem(item.id)->targetDate; }
    std::string pickerDay() {
        return QString::asprintf("%04d-%02d-%02d", sheet().pickerYear(), sheet().pickerMonth(), sheet().pickerDay())
            .toStdString();
    }
};

// 00:05 on 2026-01-01 in Jakarta (UTC+7).
constexpr Instant newYearJustAfterMidnight = 1767200700;

} // namespace

TEST(CanvasDateSheet, OnlyTasksOfferClear) {
    EXPECT_FALSE(Sheet(ItemKind::note, std::nullopt).sheet().showClear());
    EXPECT_FALSE(Sheet(ItemKind::note, "2026-01-05").sheet().showClear());
    EXPECT_TRUE(Sheet(ItemKind::task, std::nullopt).sheet().showClear());
    EXPECT_TRUE(Sheet(ItemKind::task, "2026-01-05").sheet().showClear());
}

TEST(CanvasDateSheet, QuickButtonsCountCalendarDaysOnTheDeviceClock) {
    struct Case {
        int offset;
        const char* day;
    } cases[] = {{-1, "2025-12-31"}, {0, "2026-01-01"}, {1, "2026-01-02"}};
    for (const Case& c : cases) {
        Sheet s(ItemKind::task, std::nullopt, "Asia/Jakarta", newYearJustAfterMidnight);
        s.sheet().openDateSheet();
        s.sheet().quickDateBtn(c.offset);
        EXPECT_EQ(s.storedDay(), c.day) << c.offset;
        EXPECT_EQ(s.vm->item().targetDate, c.day); // the screen's copy was re-read
        EXPECT_FALSE(s.sheet().showDateSheet());
    }

    Sheet cleared(ItemKind::task, "2026-01-05");
    cleared.sheet().openDateSheet();
    cleared.sheet().applyPickedDateISO(QVariant());
    EXPECT_EQ(cleared.storedDay(), std::nullopt);
    EXPECT_FALSE(cleared.sheet().showDateSheet());
}

TEST(CanvasDateSheet, TheCalendarOpensOnTheItemsOwnDay) {
    struct Case {
        const char* what;
        const char* zone;
        std::optional<std::string> target;
        const char* createdAt; // written over the stored one when set
        const char* opensOn;
    } cases[] = {
        {"a dated item", "Asia/Jakarta", "2026-12-14", nullptr, "2026-12-14"},
        // Noon UTC of the 14th is already the 15th there.
        {"a dated item east of UTC+12", "Pacific/Auckland", "2026-12-14", nullptr, "2026-12-14"},
        {"a dated item west of UTC", "America/Los_Angeles", "2026-12-14", nullptr, "2026-12-14"},
        {"no date: the local day of creation", "Asia/Jakarta", std::nullopt, "2026-12-13T20:00:00.000Z",
         "2026-12-14"},
        {"an unreadable day: today", "Asia/Jakarta", std::nullopt, "kemarin sore", "2025-01-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet s(ItemKind::task, c.target, c.zone);
        if (c.createdAt) {
            // A new task is given today; these have no day at all.
            s.store->repo().updateItem(
                s.item.id, ItemPatch{.targetDate = PatchField<std::string>::null(), .createdAt = c.createdAt});
            s.vm->rereadItem();
        }
        s.sheet().openDateSheet();
        EXPECT_TRUE(s.sheet().showDateSheet());
        EXPECT_EQ(s.pickerDay(), c.opensOn);
        EXPECT_EQ(s.storedDay(), c.target); // opening writes nothing
    }
}

TEST(CanvasDateSheet, ACalendarDayAppliesOnlyWhenNewAndWhileOpen) {
    Sheet s(ItemKind::note, "2026-12-14", "Pacific/Auckland");
    s.sheet().openDateSheet();
    // Cleared behind the screen's back: a write of the selected day would show.
    s.store->repo().updateItem(s.item.id, ItemPatch{.targetDate = PatchField<std::string>::null()});
    s.sheet().pickCalendarDay(2026, 12, 14); // the selected day
    EXPECT_TRUE(s.sheet().showDateSheet());
    EXPECT_EQ(s.storedDay(), std::nullopt);

    s.sheet().pickCalendarDay(2026, 12, 20);
    EXPECT_EQ(s.storedDay(), "2026-12-20");
    EXPECT_FALSE(s.sheet().showDateSheet());

    // Closed: the selection follows, nothing is written.
    s.sheet().pickCalendarDay(2026, 12, 21);
    EXPECT_EQ(s.pickerDay(), "2026-12-21");
    EXPECT_EQ(s.storedDay(), "2026-12-20");
}

// Storage refuses the day: the sheet says so and stays open on the day picked, and a tap on that
// day (or any other choice) tries again.
TEST(CanvasDateSheet, ARefusedWriteKeepsTheSheetForAnotherTry) {
    const struct {
        const char* name;
        std::function<void(CanvasDateSheetModel&)> choose;
        const char* day;
    } cases[] = {
        {"a quick day", [](CanvasDateSheetModel& sheet) { sheet.quickDateBtn(0); }, "2025-01-02"},
        {"a calendar day", [](CanvasDateSheetModel& sheet) { sheet.pickCalendarDay(2026, 1, 20); },
         "2026-01-20"},
        {"clear", [](CanvasDateSheetModel& sheet) { sheet.applyPickedDateISO(QVariant()); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s(ItemKind::task, "2026-01-05");
        s.store->db().execScript("CREATE TEMP TRIGGER no_dates BEFORE UPDATE OF target_date ON items BEGIN "
                                 "SELECT RAISE(ABORT, 'database or disk is full'); END;");
        s.sheet().openDateSheet();
        c.choose(s.sheet());
        EXPECT_TRUE(s.sheet().showDateSheet());
        EXPECT_EQ(toastText(*s.store), "Failed to set date");
        EXPECT_EQ(s.storedDay(), "2026-01-05");
        EXPECT_EQ(s.vm->item().targetDate, "2026-01-05");
        EXPECT_EQ(s.f.console->linesStartingWith("[Quillet setItemDate error] ").size(), 1);

        s.store->db().execScript("DROP TRIGGER no_dates;");
        c.choose(s.sheet());
        EXPECT_FALSE(s.sheet().showDateSheet());
        EXPECT_EQ(s.storedDay(), c.day ? std::optional<std::string>(c.day) : std::nullopt);
    }
}

TEST(CanvasDateSheet, MonthArrowsMoveTheShownMonthAcrossYears) {
    Sheet s(ItemKind::task, "2026-12-14");
    s.sheet().openDateSheet();
    EXPECT_EQ(s.sheet().shownMonthTitle(), "December 2026");
    s.sheet().showNextMonth();
    EXPECT_EQ(s.sheet().shownMonthTitle(), "January 2027");
    s.sheet().showPreviousMonth();
    s.sheet().showPreviousMonth();
    EXPECT_EQ(s.sheet().shownMonthTitle(), "November 2026");
    EXPECT_EQ(s.pickerDay(), "2026-12-14"); // browsing selects nothing
}

// The calendar's keyboard day: it opens on the item's day, moves by days, weeks and months over
// the ends of months and years with the shown month following it, goes along with the month
// arrows onto the same day or the month's last, and is picked as a tap on it would be.
TEST(CanvasDateSheet, TheKeyboardsDayMovesOverMonthEndsAndIsPickedAsATap) {
    const struct {
        const char* what;
        const char* target;
        std::function<void(CanvasDateSheetModel&)> move;
        const char* keyDay;
        const char* month;
    } cases[] = {
        {"a day back over a year's start", "2026-01-01", [](CanvasDateSheetModel& m) { m.moveKeyDay(-1); },
         "2025-12-31", "December 2025"},
        {"a week on over a month's end", "2026-01-28", [](CanvasDateSheetModel& m) { m.moveKeyDay(7); }, "2026-02-04",
         "February 2026"},
        {"a month on onto a shorter month", "2026-01-31", [](CanvasDateSheetModel& m) { m.moveKeyMonth(1); },
         "2026-02-28", "February 2026"},
        {"the month arrow onto a shorter month", "2026-03-31",
         [](CanvasDateSheetModel& m) { m.showPreviousMonth(); }, "2026-02-28", "February 2026"},
        {"onto a leap day", "2028-02-28", [](CanvasDateSheetModel& m) { m.moveKeyDay(1); }, "2028-02-29",
         "February 2028"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet s(ItemKind::task, c.target);
        s.sheet().openDateSheet();
        const auto keyDay = [&] {
            return QString::asprintf("%04d-%02d-%02d", s.sheet().keyYear(), s.sheet().keyMonth(), s.sheet().keyDay())
                .toStdString();
        };
        EXPECT_EQ(keyDay(), c.target);
        c.move(s.sheet());
        EXPECT_EQ(keyDay(), c.keyDay);
        EXPECT_EQ(s.sheet().shownMonthTitle(), c.month);
        EXPECT_EQ(s.storedDay(), c.target); // moving picks nothing
        s.sheet().pickKeyDay();
        EXPECT_EQ(s.storedDay(), c.keyDay);
        EXPECT_FALSE(s.sheet().showDateSheet());
    }
}
