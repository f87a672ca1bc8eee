#pragma once

#include "store/sync_backend.h"

#include <QPromise>
#include <functional>
#include <vector>

namespace quillet::app::testing {

// A sync backend for the attachment preview: remembers each ensureLatest call and answers it at
// once with `answer` (called while the call is made, so it sees the store as it was then).
// Sync runs and health checks are not used by these tests and never complete.
class FakeSyncBackendForPreviews : public SyncBackend {
public:
    struct Call {
        Attachment attachment;
        QString host;
        QString key;
    };

    QFuture<SyncResult> runSync(const QString&, const QString&) override { return QPromise<SyncResult>().future(); }
    QFuture<HealthCheckResult> checkHealth(const QString&, const QString&, double) override {
        return QPromise<HealthCheckResult>().future();
    }
    QFuture<std::optional<QString>> ensureLatest(const Attachment& attachment, const QString& host,
                                                 const QString& key) override {
        calls.push_back({attachment, host, key});
        return QtFuture::makeReadyFuture(answer ? answer(attachment) : std::optional<QString>());
    }

    std::function<std::optional<QString>(const Attachment&)> answer;
    std::vector<Call> calls;
};

} // namespace quillet::app::testing
