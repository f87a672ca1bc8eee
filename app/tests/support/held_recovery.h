#pragma once

#include "entry/database_recovery_model.h"

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quillet::app::testing {

// A recovery that works until the test lets it end or a stop is asked for, so that the damaged-file
// window is seen and used while it runs, and its stop checked, without any real time passing. A
// stop that never comes ends the wait after a minute, so that a test fails rather than hangs.
class HeldRecovery {
public:
    HeldRecovery() = default;
    HeldRecovery(const HeldRecovery&) = delete;
    HeldRecovery& operator=(const HeldRecovery&) = delete;

    // A model of the file at `databasePath` whose recovery this is (12 items come back); it must not
    // outlive this.
    std::unique_ptr<DatabaseRecoveryModel> model(const QString& databasePath);

    // The recovery ends with its report.
    void release();
    // It ended on a stop.
    bool stopped() const;
    // It ended with its report, stopped or not.
    bool endedByItself() const;

private:
    DatabaseRecoveryReport run(const std::string& recoveredPath, const std::stop_token& stop);

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    bool released_ = false;
    bool stopped_ = false;
    bool endedByItself_ = false;
};

} // namespace quillet::app::testing
