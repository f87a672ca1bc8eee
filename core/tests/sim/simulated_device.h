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
#include "support/power_cut_disk.h"

namespace quillet::sim {

class SimulatedDevice {
public:
    SimulatedDevice(int index, const std::filesystem::path& folder, const double* worldTime, std::uint64_t seed);

    int index() const { return index_; }
    // The file's device id now (a sync may renew it).
    const std::string& deviceId();
    QuilletRepository& repo() { return *repo_; }
    QuilletDatabase& db() { return *db_; }
    const std::filesystem::path& cache() const { return cache_; }
    const std::filesystem::path& databasePath() const { return databasePath_; }

    double skew() const { return *skew_; }
    void setSkew(double seconds) { *skew_ = seconds; }

    // Goes on with the file at `file` (a recovery's) in place of its own, which it closes first;
    // the recovery may have made it a new device to the Host PC.
    void reopen(const std::filesystem::path& file);
    // The folder of its file, its cache and its copies.
    std::filesystem::path folder() const { return cache_.parent_path(); }
    // The power goes: the file is closed as it stands and put back to its last sync to disk, renames
    // into folders not synced since taken back unless `renamesKept`.
    void powerCut(testing::PowerCutDisk& disk, bool renamesKept);
    // Every id the device has had to the Host PC.
    const std::vector<std::string>& deviceIds() const { return deviceIds_; }

    // Ids of the table's rows in id order: the live ones, or all of them.
    std::vector<std::string> ids(const std::string& table, bool live = true);
    // Ids of the tombstoned rows.
    std::vector<std::string> deletedIds(const std::string& table);

    // Lines the repository would print (records it skipped).
    const std::vector<std::string>& consoleLines() const { return consoleLines_; }

private:
    void open(const std::filesystem::path& file, const Clock& clock);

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
