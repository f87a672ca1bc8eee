/*
 * Runs each sync call on the worker pool and hands back a future at once. Strings and paths are
 * converted on the calling thread and copied into the task, which then makes its own client or
 * uses the static health check.
 */
#include "store/quillet_sync_backend.h"

#include <QtConcurrent/QtConcurrentRun>
#include <filesystem>
#include <quillet/sync_client.h>

namespace quillet::app {

namespace {

std::filesystem::path fsPath(const QString& path) {
    // Goes through UTF-16, as the way back in ensureLatest does, so names do not depend on the
    // locale's 8-bit encoding.
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

QuilletSyncBackend::QuilletSyncBackend(QuilletRepository& repo, QString cacheDirectory, QThreadPool& pool)
    : repo_(repo), cacheDirectory_(std::move(cacheDirectory)), pool_(pool) {}

QFuture<SyncResult> QuilletSyncBackend::runSync(const QString& host, const QString& key) {
    // Captures the repository itself and copies of the rest, not `this`: a running task needs the
    // repository alive but does not touch the backend.
    return QtConcurrent::run(&pool_, [&repo = repo_, host = host.toStdString(), key = key.toStdString(),
                                      cache = fsPath(cacheDirectory_)] {
        QuilletSyncClient client(repo, host, key, cache, clientTimeoutSeconds);
        return client.syncOnce();
    });
}

QFuture<HealthCheckResult> QuilletSyncBackend::checkHealth(const QString& url, const QString& key,
                                                           double timeoutSeconds) {
    return QtConcurrent::run(&pool_, [url = url.toStdString(), key = key.toStdString(), timeoutSeconds] {
        return QuilletSyncClient::checkHealth(url, key, timeoutSeconds);
    });
}

QFuture<std::optional<QString>> QuilletSyncBackend::ensureLatest(const Attachment& attachment,
                                                                 const QString& host, const QString& key) {
    // The return type is spelled out because the lambda returns both nullopt and a QString, from
    // which no single type could be deduced.
    return QtConcurrent::run(&pool_,
                             [&repo = repo_, attachment, host = host.toStdString(), key = key.toStdString(),
                              cache = fsPath(cacheDirectory_)]() -> std::optional<QString> {
                                 QuilletSyncClient client(repo, host, key, cache, clientTimeoutSeconds);
                                 const auto file = client.ensureLatestAttachment(attachment);
                                 if (!file) return std::nullopt;
                                 return QString::fromStdU16String(file->u16string());
                             });
}

} // namespace quillet::app
