#pragma once

#include "platform/sync_backend.h"

#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace quillet::app::testing {

// Test double of the sync backend: records every call and keeps its promise open until the test
// finishes it. Finishing also delivers the posted results, so the store has seen them on return.
class FakeSyncBackend : public SyncBackend {
public:
    struct Run {
        QString host;
        QString key;
        std::shared_ptr<QPromise<SyncResult>> promise;
    };
    struct Check {
        QString url;
        QString key;
        double timeoutSeconds = 0;
        std::shared_ptr<QPromise<HealthCheckResult>> promise;
    };
    struct Fetch {
        Attachment attachment;
        QString host;
        QString key;
        std::shared_ptr<QPromise<std::optional<QString>>> promise;
    };

    QFuture<SyncResult> runSync(const QString& host, const QString& key) override;
    QFuture<HealthCheckResult> checkHealth(const QString& url, const QString& key,
                                           double timeoutSeconds) override;
    QFuture<std::optional<QString>> ensureLatest(const Attachment& attachment, const QString& host,
                                                 const QString& key) override;

    // Ends the oldest run, check or fetch still open with `result`.
    void finishRun(const SyncResult& result);
    void finishCheck(const HealthCheckResult& result);
    void finishFetch(const std::optional<QString>& file);

    std::size_t openRuns() const;
    std::size_t openChecks() const;
    std::size_t openFetches() const;

    // A completed run as the client reports it.
    static SyncResult synced(std::int64_t conflicts = 0, std::string statusText = "Synced · 10:00");
    static HealthCheckResult healthy(bool ok) {
        return {ok, ok ? "Connected · seq 0" : "Unreachable (refused)"};
    }

    std::vector<Run> runs;
    std::vector<Check> checks;
    std::vector<Fetch> fetches;
    // When set, each fetch is finished at once with its answer (asked during the call, so it sees the
    // store as it was then) instead of waiting for finishFetch.
    std::function<std::optional<QString>(const Attachment&)> fetchAnswer;
};

// Hands every event posted to this thread (future watchers' results among them) to its receiver.
void deliverPostedEvents();

} // namespace quillet::app::testing
