// Toasts: each hides after its own time, counted from its own call, and no old timer hides a newer one.
#include "support/store_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using quillet::app::testing::StoreFixture;

namespace {

// Builds the undo toast the tests both show and compare with, so one call gives the input and
// another the expected value.
ToastBannerState undoable(const QString& message) {
    return ToastBannerState{.message = message,
                            .undoItemId = QStringLiteral("item-1"),
                            .undoWasDelete = false,
                            .undoPreviousStatus = ItemStatus::todo};
}

// Spreads a state over the arguments of showToast, so the store has to put it together again
// before toast() can equal it.
void show(AppStore& store, const ToastBannerState& state) {
    store.showToast(state.message, state.undoItemId, state.undoWasDelete, state.undoPreviousStatus);
}

} // namespace

TEST(Toast, StaysItsTimeThenHides) {
    struct Case {
        const char* name;
        ToastBannerState state;
        int staysMs;
    };
    // A toast that offers undo stays longer: 3800 ms against 2200 ms for a plain one.
    for (const Case& c : {Case{"plain", ToastBannerState{.message = "Task saved"}, 2200},
                          Case{"with undo", undoable("Done"), 3800}}) {
        SCOPED_TRACE(c.name);
        // A fixture for each case, so no toast or timer of the first case is left in the second.
        StoreFixture f;
        AppStore& store = f.store();
        show(store, c.state);
        EXPECT_EQ(store.toast(), c.state);
        // Stops one millisecond short (2199 or 3799), so the single step after it pins the exact
        // moment of hiding.
        f.scheduler->advance(c.staysMs - 1);
        EXPECT_EQ(store.toast(), c.state);
        f.scheduler->advance(1);
        EXPECT_FALSE(store.toast());
    }
}

// The first toast, shown at 0, would hide at 2200; the second, shown at 1000, has until 3200. The
// clock goes to 1000, then 3199, then 3200.
TEST(Toast, NewerToastCountsFromItsOwnCall) {
    StoreFixture f;
    AppStore& store = f.store();
    QSignalSpy changes(&store, &AppStore::toastChanged);
    show(store, ToastBannerState{.message = "Task saved"});
    f.scheduler->advance(1000);
    show(store, ToastBannerState{.message = "Archived"});
    EXPECT_EQ(store.toast(), ToastBannerState{.message = "Archived"});
    // The first toast's time (2200) passes here: its timer must hide nothing.
    f.scheduler->advance(2199);
    EXPECT_EQ(store.toast(), ToastBannerState{.message = "Archived"});
    f.scheduler->advance(1);
    EXPECT_FALSE(store.toast());
    // Shown, replaced, hidden: a change made by the first timer as well would raise the count.
    EXPECT_EQ(changes.count(), 3);
}

TEST(Toast, SameToastTwiceNotifiesOnceAndStaysFromTheSecondCall) {
    StoreFixture f;
    AppStore& store = f.store();
    show(store, ToastBannerState{.message = "Copied"});
    f.scheduler->advance(1000);
    // Created after the first call, so it counts only what the repeated one emits.
    QSignalSpy changes(&store, &AppStore::toastChanged);
    show(store, ToastBannerState{.message = "Copied"});
    EXPECT_EQ(changes.count(), 0);
    // An equal state: only the cancelled first timer keeps it from hiding this one at 2200.
    f.scheduler->advance(2199);
    EXPECT_EQ(store.toast(), ToastBannerState{.message = "Copied"});
    f.scheduler->advance(1);
    EXPECT_FALSE(store.toast());
}

// The undo toast would last until 3800. The plain one comes at 1000 and must be gone at 3200,
// which fails if the longer time of the first is kept.
TEST(Toast, PlainToastAfterUndoToastLosesUndoAndHidesAfterItsOwnTime) {
    StoreFixture f;
    AppStore& store = f.store();
    show(store, undoable("Deleted"));
    f.scheduler->advance(1000);
    show(store, ToastBannerState{.message = "Task saved"});
    // Ends the test here if there is no toast, since the next line dereferences the optional.
    ASSERT_TRUE(store.toast());
    EXPECT_FALSE(store.toast()->hasUndo());
    f.scheduler->advance(2200);
    EXPECT_FALSE(store.toast());
}

// The dismissed toast was due at 3800; the second, shown at 1000, is due at 4800. The check at
// 4799 lies past the first time and just before the second.
TEST(Toast, DismissedToastStaysHiddenAndItsTimerHidesNothingLater) {
    StoreFixture f;
    AppStore& store = f.store();
    show(store, undoable("Done"));
    store.dismissToast();
    EXPECT_FALSE(store.toast());
    // The same state again: the dismissed toast's timer (due at 3800) must be gone.
    f.scheduler->advance(1000);
    show(store, undoable("Done"));
    f.scheduler->advance(3799);
    EXPECT_EQ(store.toast(), undoable("Done"));
    f.scheduler->advance(1);
    EXPECT_FALSE(store.toast());
}

// Passes ids and statuses as QVariant. Invalid variants must leave the undo fields unset, even
// though the toast before had them.
TEST(Toast, QmlArgumentsMakeTheSameState) {
    StoreFixture f;
    AppStore& store = f.store();
    store.showToast("Done", QVariant(QStringLiteral("item-1")), false, QVariant(QStringLiteral("todo")));
    EXPECT_EQ(store.toast(), undoable("Done"));
    store.showToast("Saved", QVariant(), false, QVariant());
    EXPECT_EQ(store.toast(), ToastBannerState{.message = "Saved"});
}

// The test owns this store, so it can destroy it while the fixture's scheduler lives on and can
// still be asked for pending timers.
TEST(Toast, TimerOfADestroyedStoreFiresNothing) {
    StoreFixture f;
    auto store = f.makeStore();
    show(*store, ToastBannerState{.message = "Saved"});
    store.reset();
    EXPECT_EQ(f.scheduler->pendingCount(), 0u);
}
