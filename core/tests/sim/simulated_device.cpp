/*
 * Runs one device of the simulation on a real database and repository in its own folder, with time
 * and id bytes under the simulation's control. A restart or power cut drops the repository, closes
 * the database and goes through open() with the same clock, so skew and the random sequence carry
 * on. Device ids met along the way gather in deviceIds_.
 */
#include "sim/simulated_device.h"

#include <algorithm>

namespace quillet::sim {

SimulatedDevice::SimulatedDevice(int index, const std::filesystem::path& folder, const double* worldTime,
                                 std::uint64_t seed)
    : index_(index), cache_(folder / "attachments_cache"), databasePath_(folder / "quillet.db"),
      idBits_(std::make_shared<std::mt19937_64>(seed)) {
    std::filesystem::create_directories(cache_);
    const auto zone = timeZoneNamed("Asia/Jakarta");
    // World time and skew are read at each call: a world time of 1000 with a skew of -30 gives
    // 970. The clock keeps the worldTime pointer, so its target must outlive the device.
    Clock clock{[worldTime, skew = skew_] { return *worldTime + *skew; }, [zone] { return zone; },
                [bits = idBits_](unsigned char* bytes, std::size_t count) {
                    // Each byte uses up one 64-bit draw, so the same seed and the same order of
                    // requests give the same bytes.
                    for (std::size_t i = 0; i < count; ++i)
                        bytes[i] = static_cast<unsigned char>((*bits)() & 0xFF);
                }};
    db_ = std::make_shared<QuilletDatabase>(databasePath_.string(), clock);
    repo_ = std::make_unique<QuilletRepository>(db_, clock);
    repo_->setLogSink([this](std::string_view line) { consoleLines_.emplace_back(line); });
    deviceId_ = db_->deviceId();
    deviceIds_.push_back(deviceId_);
}

// The id can change while the database is open, so it is read again here. With the database closed
// or an empty reading, the last known id is returned.
const std::string& SimulatedDevice::deviceId() {
    if (db_) {
        const std::string now = db_->deviceId();
        if (!now.empty() && now != deviceId_) {
            deviceId_ = now;
            if (std::find(deviceIds_.begin(), deviceIds_.end(), deviceId_) == deviceIds_.end())
                deviceIds_.push_back(deviceId_);
        }
    }
    return deviceId_;
}

void SimulatedDevice::reopen(const std::filesystem::path& file) {
    // The clock is copied first because it comes from the repository about to be destroyed.
    const Clock clock = repo_->clock();
    repo_.reset();
    db_->close();
    db_.reset();
    open(file, clock);
}

void SimulatedDevice::powerCut(testing::PowerCutDisk& disk, bool renamesKept) {
    const Clock clock = repo_->clock();
    // The power goes off before the close, so the close cannot count as an orderly shutdown; the
    // cut follows once the database is closed.
    disk.powerOff(folder());
    repo_.reset();
    db_->close();
    db_.reset();
    disk.cut(folder(), renamesKept);
    open(databasePath_, clock);
}

void SimulatedDevice::open(const std::filesystem::path& file, const Clock& clock) {
    databasePath_ = file;
    db_ = std::make_shared<QuilletDatabase>(databasePath_.string(), clock);
    repo_ = std::make_unique<QuilletRepository>(db_, clock);
    // A new repository needs the sink again. It captures this, so the device must stay at one
    // address.
    repo_->setLogSink([this](std::string_view line) { consoleLines_.emplace_back(line); });
    deviceId_ = db_->deviceId();
    if (std::find(deviceIds_.begin(), deviceIds_.end(), deviceId_) == deviceIds_.end())
        deviceIds_.push_back(deviceId_);
}

// The table name is joined into the SQL, as names cannot be bound. With live false, deleted rows
// are included too.
std::vector<std::string> SimulatedDevice::ids(const std::string& table, bool live) {
    std::vector<std::string> out;
    for (const auto& row :
         db_->query("SELECT id FROM " + table + (live ? " WHERE deleted_at IS NULL" : "") + " ORDER BY id"))
        out.push_back(row.stringOrEmpty("id"));
    return out;
}

std::vector<std::string> SimulatedDevice::deletedIds(const std::string& table) {
    std::vector<std::string> out;
    for (const auto& row : db_->query("SELECT id FROM " + table + " WHERE deleted_at IS NOT NULL ORDER BY id"))
        out.push_back(row.stringOrEmpty("id"));
    return out;
}

} // namespace quillet::sim
