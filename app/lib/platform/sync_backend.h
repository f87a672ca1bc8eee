#pragma once

#include <QFuture>
#include <QString>
#include <optional>
#include <quillet/attachment.h>
#include <quillet/sync_result.h>

namespace quillet::app {

// The store's way to the Host PC. Each call runs off the main thread and completes its future
// there; the real one makes a fresh sync client per call, tests complete futures by hand.
class SyncBackend {
public:
    virtual ~SyncBackend() = default;

    // One sync run with a new client on the given host and key.
    virtual QFuture<SyncResult> runSync(const QString& host, const QString& key) = 0;
    // The health check of the connection test and the health loop.
    virtual QFuture<HealthCheckResult> checkHealth(const QString& url, const QString& key, double timeoutSeconds) = 0;
    // The freshest local copy of an attachment for a preview, or none when it cannot be had.
    virtual QFuture<std::optional<QString>> ensureLatest(const Attachment& attachment, const QString& host,
                                                         const QString& key) = 0;
};

} // namespace quillet::app
