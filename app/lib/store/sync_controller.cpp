/*
 * Runs syncs and health checks through the backend and writes their outcome into the store. A run
 * moves from syncNow to the backend, then through finishRun back to the store, and the store's
 * isSyncing flag keeps a second run from starting meanwhile. The health loop is a chain in which
 * each pass books the next one, tied together by a generation number. Timer ids are 0 when nothing
 * is pending, and each callback resets its own id before it does its work.
 */
#include "store/sync_controller.h"

#include "store/app_store.h"
#include "store/future_watch.h"
#include "store/health_check_result_value.h"
#include "store/sync_result_value.h"

#include <QPromise>
#include <memory>
#include <quillet/text.h>

namespace quillet::app {

namespace {

// The view points into the temporary made by toStdString(), so it is copied into a string of its
// own within the same expression, before that temporary dies.
QString trimmed(const QString& text) {
    return QString::fromStdString(std::string(text::trimmedView(text.toStdString())));
}

// Stands in when the backend's future ends without a result, so callers get an ordinary failed
// answer and isSyncing is still cleared.
SyncResult unfinishedRun() {
    return SyncResult{.ok = false, .statusText = "Offline", .error = std::string("Sync did not finish")};
}

HealthCheckResult unfinishedCheck() {
    return HealthCheckResult{.ok = false, .message = "Unreachable (cancelled)"};
}

} // namespace

SyncController::SyncController(AppStore& store, Scheduler& scheduler, SyncBackend& backend)
    : store_(store), scheduler_(scheduler), backend_(backend) {}

// The scheduled callbacks capture this, so they must be cancelled before the object goes.
SyncController::~SyncController() {
    stopTimers();
}

// ---- Sync runs -----------------------------------------------------------------------------------

QFuture<SyncResult> SyncController::syncNow(bool manual) {
    if (!store_.isSyncConfigured()) {
        // Set before the result is built, because the result reads its status text back from the
        // store.
        store_.setSyncStatusText(QStringLiteral("Local · 0ms"));
        if (manual)
            store_.showToast(QStringLiteral("Local mode — enable Client in Settings"), std::nullopt, false,
                             std::nullopt);
        const SyncResult result{.ok = false,
                                .latestSeq = store_.lastPulledSeq(),
                                .statusText = store_.syncStatusText().toStdString(),
                                .error = std::string("Local mode")};
        // On this path and the next one, listeners get the signal before the caller holds the
        // future.
        emit store_.syncFinished(SyncResultValue(result));
        return QtFuture::makeReadyFuture(result);
    }
    if (store_.isSyncing()) {
        // Nothing changes: the running sync owns the status and its toast.
        const SyncResult result{.ok = false,
                                .latestSeq = store_.lastPulledSeq(),
                                .statusText = "Syncing...",
                                .error = std::nullopt};
        emit store_.syncFinished(SyncResultValue(result));
        return QtFuture::makeReadyFuture(result);
    }

    const QString host = trimmed(store_.hostURL());
    // Set before the backend is called, so a syncNow that arrives while the run is going takes the
    // early answer above.
    store_.setIsSyncing(true);
    store_.setSyncStatusText(QStringLiteral("Syncing..."));
    // QPromise cannot be copied, so the callback shares ownership of it and keeps it alive after
    // this function returns.
    auto promise = std::make_shared<QPromise<SyncResult>>();
    promise->start();
    QFuture<SyncResult> answer = promise->future();
    FutureWatch::whenFinished(backend_.runSync(host, store_.apiKey()), this,
                              [this, manual, promise](const QFuture<SyncResult>& future) {
                                  const SyncResult result =
                                      FutureWatch::resultOf(future).value_or(unfinishedRun());
                                  // The store is brought up to date first, so whoever waits on the
                                  // future or hears the signal already sees the reloaded lists and
                                  // isSyncing false.
                                  finishRun(result, manual);
                                  promise->addResult(result);
                                  promise->finish();
                                  emit store_.syncFinished(SyncResultValue(result));
                              });
    return answer;
}

void SyncController::finishRun(const SyncResult& result, bool manual) {
    store_.setIsSyncing(false);
    store_.setLastSyncOK(result.ok);
    store_.setSyncStatusText(QString::fromStdString(result.statusText));
    // In local mode by now, the reload puts back the local status text.
    store_.reloadAll();
    // Conflicts are announced even after an automatic run, and they take the place of the status
    // toast. A manual run without conflicts shows its status text, and an automatic one stays
    // silent.
    if (result.conflicts > 0)
        store_.showToast(QString::number(result.conflicts) + QStringLiteral(" conflicts saved"), std::nullopt,
                         false, std::nullopt);
    else if (manual)
        store_.showToast(QString::fromStdString(result.statusText), std::nullopt, false, std::nullopt);
}

void SyncController::scheduleDebouncedSync() {
    // A pending one stays as it is: switching to local mode does not call it off.
    if (!store_.isSyncConfigured()) return;
    // Each call restarts the wait: calls at 0 and 1000 ms give one run, at 3500 ms.
    if (debounceTimer_ != 0) scheduler_.cancel(debounceTimer_);
    debounceTimer_ = scheduler_.schedule(debounceMs, [this] {
        debounceTimer_ = 0;
        syncNow(false);
    });
}

// ---- Health --------------------------------------------------------------------------------------

void SyncController::startHealthMonitor() {
    // Stopping first cancels a waiting pass and raises the generation, so the pass below starts a
    // loop with a number no older check carries.
    stopHealthMonitor();
    healthPass(healthGeneration_);
}

void SyncController::stopHealthMonitor() {
    if (healthTimer_ != 0) scheduler_.cancel(healthTimer_);
    healthTimer_ = 0;
    // Cancelling the timer does not reach a check already in flight. With the number raised, say
    // from 3 to 4, the answer of a check from loop 3 no longer books another pass.
    ++healthGeneration_;
}

void SyncController::healthPass(std::uint64_t generation) {
    healthTimer_ = 0;
    if (!store_.isSyncConfigured()) {
        // The loop keeps ticking in local mode, so a later switch to client mode is picked up at
        // the next pass without a restart.
        store_.setLastSyncOK(false);
    } else if (!store_.isSyncing()) {
        // The stored host as typed: the check normalises it itself.
        FutureWatch::whenFinished(
            backend_.checkHealth(store_.hostURL(), store_.apiKey(), healthTimeoutSeconds), this,
            [this, generation](const QFuture<HealthCheckResult>& future) {
                // A check that was in flight when the loop stopped still counts, once.
                store_.setLastSyncOK(FutureWatch::resultOf(future).value_or(unfinishedCheck()).ok);
                if (generation == healthGeneration_) scheduleHealthPass(generation);
            });
        // The callback books the next pass, so checks of one loop never overlap: one that takes 4
        // s puts the next 19 s after its own start.
        return;
    }
    // While a run is going, the run sets lastSyncOK.
    scheduleHealthPass(generation);
}

void SyncController::scheduleHealthPass(std::uint64_t generation) {
    healthTimer_ = scheduler_.schedule(healthIntervalMs, [this, generation] { healthPass(generation); });
}

QFuture<HealthCheckResult> SyncController::testConnection(const std::optional<QString>& url,
                                                          const std::optional<QString>& key) {
    auto promise = std::make_shared<QPromise<HealthCheckResult>>();
    promise->start();
    QFuture<HealthCheckResult> answer = promise->future();
    FutureWatch::whenFinished(backend_.checkHealth(url.value_or(store_.hostURL()),
                                                   key.value_or(store_.apiKey()), healthTimeoutSeconds),
                              this, [this, url, promise](const QFuture<HealthCheckResult>& future) {
                                  const HealthCheckResult result =
                                      FutureWatch::resultOf(future).value_or(unfinishedCheck());
                                  // About the stored host as it is now, not as it was when the test
                                  // began.
                                  const bool storedHost = !url || trimmed(*url) == trimmed(store_.hostURL());
                                  // Testing some other host, or testing in local mode, leaves the
                                  // store's flag alone. No url means the stored host, and
                                  // surrounding whitespace does not make two hosts differ.
                                  if (storedHost && store_.isSyncConfigured())
                                      store_.setLastSyncOK(result.ok);
                                  promise->addResult(result);
                                  promise->finish();
                                  emit store_.connectionTested(HealthCheckResultValue(result));
                              });
    return answer;
}

// Work already handed to the backend goes on. A check that returns later still sets lastSyncOK but
// starts no new pass.
void SyncController::stopTimers() {
    if (debounceTimer_ != 0) scheduler_.cancel(debounceTimer_);
    debounceTimer_ = 0;
    stopHealthMonitor();
}

} // namespace quillet::app
