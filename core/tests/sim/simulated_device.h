#pragma once

// One device of a simulated history: its own database file, attachments cache and clock (the
// simulation's time plus a skew that moves both ways), and ids drawn from a seeded source so that
// a history repeats exactly.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quillet/clock.h"
#include "quillet/database.h"
#include "quillet/repository.h"

namespace quillet::sim {

class SimulatedDevice {
public:
    SimulatedDevice(int index, const std::filesystem::path& folder, const double* worldTime, std::uint64_t seed);

    int index() const { return index_; }
    const std::string& deviceId() const { return deviceId_; }
    QuilletRepository& repo() { return *repo_; }
    QuilletDatabase& db() { return *db_; }
    const std::filesystem::path& cache() const { return cache_; }
    const std::filesystem::path& databasePath() const { return databasePath_; }

    double skew() const { return *skew_; }
    void setSkew(double seconds) { *skew_ = seconds; }

    // Goes on with the file at `file` (a recovery's) in place of its own, which it closes first;
    // the recovery may have made it a new device to the Host PC.
    void reopen(const std::filesystem::path& file);
    // Every id the device has had to the Host PC.
    const std::vector<std::string>& deviceIds() const { return deviceIds_; }

    // Ids of the table's rows in id order: the live ones, or all of them.
    std::vector<std::string> ids(const std::string& table, bool live = true);
    // Ids of the tombstoned rows.
    std::vector<std::string> deletedIds(const std::string& table);

    // Lines the repository would print (records it skipped).
    const std::vector<std::string>& consoleLines() const { return consoleLines_; }

private:
    int index_;
    std::filesystem::path cache_;
    std::filesystem::path databasePath_;
    std::shared_ptr<double> skew_ = std::make_shared<double>(0);
    std::shared_ptr<std::mt19937_64> idBits_;
    std::shared_ptr<QuilletDatabase> db_;
    std::unique_ptr<QuilletRepository> repo_;
    std::string deviceId_;
    std::vector<std::string> deviceIds_;
    std::vector<std::string> consoleLines_;
};

} // namespace quillet::sim
