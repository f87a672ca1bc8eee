#pragma once

#include "platform/scheduler.h"

#include <cstdint>
#include <map>
#include <utility>

namespace quillet::app {

// Test double: time moves only through advance(); due tasks run in order of due time, then of
// scheduling.
class FakeScheduler : public Scheduler {
public:
    TimerId schedule(int delayMs, std::function<void()> task) override {
        const TimerId id = nextId_++;
        pending_.emplace(std::pair{nowMs_ + std::max(0, delayMs), id}, std::move(task));
        return id;
    }
    void cancel(TimerId id) override {
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (it->first.second == id) {
                pending_.erase(it);
                return;
            }
    }
    // Moves time forward by `ms`, running every task that falls due, including ones scheduled by
    // the tasks themselves.
    void advance(std::int64_t ms) {
        const std::int64_t target = nowMs_ + ms;
        while (!pending_.empty() && pending_.begin()->first.first <= target) {
            auto node = pending_.extract(pending_.begin());
            nowMs_ = node.key().first;
            node.mapped()();
        }
        nowMs_ = target;
    }
    std::int64_t nowMs() const { return nowMs_; }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    std::map<std::pair<std::int64_t, TimerId>, std::function<void()>> pending_;
    std::int64_t nowMs_ = 0;
    TimerId nextId_ = 1;
};

} // namespace quillet::app
