#pragma once

#include "platform/sync_backend.h"

#include <QString>
#include <QThreadPool>
#include <quillet/repository.h>

namespace quillet::app {

// The sync backend over the core's client: every call runs on the store's worker pool with a
// client made for it and dropped after it. The repository and the pool must outlive the calls
// in flight (the store waits for its pool before it lets them go).
class QuilletSyncBackend : public SyncBackend {
public:
    static constexpr double clientTimeoutSeconds = 10;

    QuilletSyncBackend(QuilletRepository& repo, QString cacheDirectory, QThreadPool& pool);

    QFuture<SyncResult> runSync(const QString& host, const QString& key) override;
    QFuture<HealthCheckResult> checkHealth(const QString& url, const QString& key,
                                           double timeoutSeconds) override;
    QFuture<std::optional<QString>> ensureLatest(const Attachment& attachment, const QString& host,
                                                 const QString& key) override;

private:
    QuilletRepository& repo_;
    QString cacheDirectory_;
    QThreadPool& pool_;
};

} // namespace quillet::app
