#pragma once

#include "platform/scheduler.h"
#include "platform/sync_backend.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <quillet/sync_result.h>

namespace quillet::app {

class AppStore;

// When sync runs, that only one runs at a time, what it shows afterwards, and the health loop
// that keeps `lastSyncOK` fresh. Runs on the main thread; the backend's work comes back through
// watchers owned by this object, so nothing reaches the store once it is gone.
class SyncController : public QObject {
    Q_OBJECT

public:
    static constexpr int debounceMs = 2500;
    static constexpr int healthIntervalMs = 15000;
    static constexpr double healthTimeoutSeconds = 4;

    SyncController(AppStore& store, Scheduler& scheduler, SyncBackend& backend);
    ~SyncController() override;

    // One run, or an answer at once in local mode or while a run is going. Never fails: the
    // future always ends with a result.
    QFuture<SyncResult> syncNow(bool manual);
    // A run 2500 ms after the last call, while sync is configured.
    void scheduleDebouncedSync();
    // Checks now, then 15000 ms after each check returns; a restart replaces the loop.
    void startHealthMonitor();
    void stopHealthMonitor();
    // One health check of `url` (else the stored host) with `key` (else the stored key).
    QFuture<HealthCheckResult> testConnection(const std::optional<QString>& url,
                                              const std::optional<QString>& key);
    // Quitting: no timer of this object fires any more.
    void stopTimers();

private:
    void healthPass(std::uint64_t generation);
    void scheduleHealthPass(std::uint64_t generation);
    void finishRun(const SyncResult& result, bool manual);

    AppStore& store_;
    Scheduler& scheduler_;
    SyncBackend& backend_;
    Scheduler::TimerId debounceTimer_ = 0;
    Scheduler::TimerId healthTimer_ = 0;
    // Bumped by every start and stop; a loop whose number is old schedules nothing more.
    std::uint64_t healthGeneration_ = 0;
};

} // namespace quillet::app
