#pragma once

#include "platform/scheduler.h"
#include "store/toast_banner_state.h"

#include <functional>
#include <optional>

namespace quillet::app {

// The one toast and the timer that hides it. The store's `toast` property is read and written
// through the two callbacks, so the store keeps its change notification.
class ToastController {
public:
    using Read = std::function<const std::optional<ToastBannerState>&()>;
    using Write = std::function<void(const std::optional<ToastBannerState>&)>;

    static constexpr int plainMs = 2200;
    static constexpr int undoMs = 3800;

    ToastController(Scheduler& scheduler, Read read, Write write);
    ~ToastController();
    ToastController(const ToastController&) = delete;
    ToastController& operator=(const ToastController&) = delete;

    // Replaces the toast at once; it hides after 3800 ms when it offers Undo, else 2200 ms, unless
    // something else was shown or cleared meanwhile.
    void show(const ToastBannerState& state);
    // Hides the toast now and stops its timer (Undo).
    void dismiss();

private:
    void cancelTimer();

    Scheduler& scheduler_;
    Read read_;
    Write write_;
    Scheduler::TimerId timer_ = 0;
};

} // namespace quillet::app
