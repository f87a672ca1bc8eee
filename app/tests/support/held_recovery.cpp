/*
 * Puts a waiting function in place of the model's recovery. It blocks on a condition variable
 * until release(), a stop or the time limit, then records under the mutex how it ended, for the
 * test's thread to read.
 */
#include "support/held_recovery.h"

#include <chrono>
#include <quillet/database_recovery.h>

namespace quillet::app::testing {

std::unique_ptr<DatabaseRecoveryModel> HeldRecovery::model(const QString& databasePath) {
    return std::make_unique<DatabaseRecoveryModel>(
        databasePath,
        [this](const std::string&, const std::string& recovered, std::stop_token stop) {
            return run(recovered, stop);
        },
        [](const std::string&, const std::string&) { return std::string(); });
}

DatabaseRecoveryReport HeldRecovery::run(const std::string& recoveredPath, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    // Wakes on a stop too, because the token is passed in; the lock is let go while waiting, so
    // release() can take it.
    changed_.wait_for(lock, stop, std::chrono::minutes(1), [this] { return released_; });
    // Asked before anything else, so a stop wins even when release() has come as well.
    if (stop.stop_requested()) {
        stopped_ = true;
        throw DatabaseRecovery::Stopped();
    }
    endedByItself_ = true;
    DatabaseRecoveryReport report;
    report.itemsFromRows = 12;
    report.tables = {{"items", 12, 0, false}};
    report.deviceKept = true;
    report.recoveredPath = recoveredPath;
    return report;
}

void HeldRecovery::release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

bool HeldRecovery::stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

bool HeldRecovery::endedByItself() const {
    const std::lock_guard lock(mutex_);
    return endedByItself_;
}

} // namespace quillet::app::testing
