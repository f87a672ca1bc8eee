/*
 * Each call is recorded with a promise whose future goes to the caller. The finish methods settle
 * the oldest open promise and deliver the posted events, while fetches can be answered during the
 * call itself. Settled calls stay in their lists, so tests can still read the arguments.
 */
#include "support/fake_sync_backend.h"

#include <QCoreApplication>
#include <stdexcept>

namespace quillet::app::testing {

namespace {

// Fills the slot of the call just recorded; the promise is started before its future is handed
// out, so the future counts as running.
template <typename T> QFuture<T> open(std::shared_ptr<QPromise<T>>& slot) {
    slot = std::make_shared<QPromise<T>>();
    slot->start();
    return slot->future();
}

// Skips finished calls, so with the first of three done the second is next. Throws if none is
// open, so a test that expects a call fails.
template <typename Call, typename T> void finishOldest(std::vector<Call>& calls, const T& value) {
    for (Call& call : calls)
        if (!call.promise->future().isFinished()) {
            call.promise->addResult(value);
            call.promise->finish();
            // Receivers may make new calls here and grow the vector, so the loop must not go on
            // afterwards.
            deliverPostedEvents();
            return;
        }
    throw std::logic_error("no open call to finish");
}

template <typename Call> std::size_t countOpen(const std::vector<Call>& calls) {
    std::size_t n = 0;
    for (const Call& call : calls)
        n += call.promise->future().isFinished() ? 0 : 1;
    return n;
}

} // namespace

void deliverPostedEvents() {
    QCoreApplication::sendPostedEvents();
}

QFuture<SyncResult> FakeSyncBackend::runSync(const QString& host, const QString& key) {
    // Recorded with a null promise first, which open() then fills in place.
    runs.push_back({host, key, nullptr});
    return open(runs.back().promise);
}

QFuture<HealthCheckResult> FakeSyncBackend::checkHealth(const QString& url, const QString& key,
                                                        double timeoutSeconds) {
    checks.push_back({url, key, timeoutSeconds, nullptr});
    return open(checks.back().promise);
}

QFuture<std::optional<QString>> FakeSyncBackend::ensureLatest(const Attachment& attachment,
                                                              const QString& host, const QString& key) {
    fetches.push_back({attachment, host, key, nullptr});
    const QFuture<std::optional<QString>> future = open(fetches.back().promise);
    if (fetchAnswer) {
        // A copy of the pointer, which stays valid if fetchAnswer leads to another fetch and the
        // vector moves its elements.
        const std::shared_ptr<QPromise<std::optional<QString>>> promise = fetches.back().promise;
        promise->addResult(fetchAnswer(attachment));
        promise->finish();
    }
    return future;
}

void FakeSyncBackend::finishRun(const SyncResult& result) {
    finishOldest(runs, result);
}
void FakeSyncBackend::finishCheck(const HealthCheckResult& result) {
    finishOldest(checks, result);
}
void FakeSyncBackend::finishFetch(const std::optional<QString>& file) {
    finishOldest(fetches, file);
}

std::size_t FakeSyncBackend::openRuns() const {
    return countOpen(runs);
}
std::size_t FakeSyncBackend::openChecks() const {
    return countOpen(checks);
}
std::size_t FakeSyncBackend::openFetches() const {
    return countOpen(fetches);
}

// Data counts as changed only with conflicts: 0 gives false, 2 gives true.
SyncResult FakeSyncBackend::synced(std::int64_t conflicts, std::string statusText) {
    return SyncResult{.ok = true,
                      .pushed = 1,
                      .pulled = 0,
                      .conflicts = conflicts,
                      .latestSeq = 7,
                      .dataChanged = conflicts > 0,
                      .statusText = std::move(statusText),
                      .error = std::nullopt};
}

} // namespace quillet::app::testing
