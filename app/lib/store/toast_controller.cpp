#include "store/toast_controller.h"

namespace quillet::app {

ToastController::ToastController(Scheduler& scheduler, Read read, Write write)
    : scheduler_(scheduler), read_(std::move(read)), write_(std::move(write)) {}

ToastController::~ToastController() {
    cancelTimer();
}

void ToastController::show(const ToastBannerState& state) {
    // The old timer goes first, so it can never hide the new toast.
    cancelTimer();
    write_(state);
    const int delay = state.undoItemId ? undoMs : plainMs;
    timer_ = scheduler_.schedule(delay, [this, state] {
        timer_ = 0;
        // Equality keeps a timer from hiding a toast other than its own.
        if (read_() == state) write_(std::nullopt);
    });
}

void ToastController::dismiss() {
    cancelTimer();
    write_(std::nullopt);
}

void ToastController::cancelTimer() {
    if (timer_ != 0) scheduler_.cancel(timer_);
    timer_ = 0;
}

} // namespace quillet::app
