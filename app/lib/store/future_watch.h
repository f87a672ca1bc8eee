#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <optional>
#include <utility>

namespace quillet::app {

// Results of background work brought back to the main thread, and dropped with their receiver.
class FutureWatch {
public:
    FutureWatch() = delete;

    // Runs `done` with the future on `context`'s thread once it finished, cancelled or not; never
    // once `context` is gone.
    template <typename T, typename Done>
    static void whenFinished(QFuture<T> future, QObject* context, Done done) {
        auto* watcher = new QFutureWatcher<T>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                         [watcher, done = std::move(done)]() mutable {
                             watcher->deleteLater();
                             done(watcher->future());
                         });
        watcher->setFuture(std::move(future));
    }

    // A finished future's value; none when it was cancelled or ended in an exception.
    template <typename T> static std::optional<T> resultOf(const QFuture<T>& future) {
        try {
            if (future.resultCount() > 0) return future.result();
        } catch (...) {
        }
        return std::nullopt;
    }
};

} // namespace quillet::app
