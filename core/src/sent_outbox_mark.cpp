#include "sent_outbox_mark.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "atomic_file_writer.h"
#include "file_bytes.h"

namespace quillet {

namespace {

// A mark names a few device ids and numbers; anything longer is no mark of ours.
constexpr std::uintmax_t maxMarkBytes = 16 * 1024;
// The ids of the devices a file had before its latest: a backup may be older than a renewal.
constexpr std::size_t keptDevices = 8;

bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

SentOutboxMark::SentOutboxMark(const std::filesystem::path& databasePath)
    : file_(databasePath.string() + "-sent") {}

std::vector<std::pair<std::string, std::int64_t>> SentOutboxMark::read() const {
    std::vector<std::pair<std::string, std::int64_t>> devices;
    std::error_code error;
    const auto size = std::filesystem::file_size(file_, error);
    if (error || size > maxMarkBytes) return devices;
    const std::optional<std::string> text = readFileBytes(file_);
    if (!text) return devices;
    const nlohmann::json mark = nlohmann::json::parse(*text, nullptr, false);
    if (!mark.is_object() || !mark.contains("devices") || !mark["devices"].is_array()) return devices;
    for (const auto& device : mark["devices"]) {
        if (!device.is_object()) continue;
        const auto id = device.find("id");
        const auto upTo = device.find("up_to");
        if (id == device.end() || !id->is_string() || upTo == device.end() || !upTo->is_number_integer())
            continue;
        devices.emplace_back(id->get<std::string>(), std::max<std::int64_t>(upTo->get<std::int64_t>(), 0));
    }
    return devices;
}

std::int64_t SentOutboxMark::upTo(const std::string& deviceId) const {
    if (deviceId.empty()) return 0;
    std::int64_t found = 0;
    for (const auto& [id, upTo] : read())
        if (id == deviceId) found = std::max(found, upTo);
    return found;
}

bool SentOutboxMark::raise(const std::string& deviceId, std::int64_t upTo) const {
    auto devices = read();
    std::erase_if(devices, [&](const auto& device) {
        if (device.first != deviceId) return false;
        upTo = std::max(upTo, device.second);
        return true;
    });
    devices.emplace_back(deviceId, upTo);
    if (devices.size() > keptDevices)
        devices.erase(devices.begin(), devices.end() - static_cast<std::ptrdiff_t>(keptDevices));
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [id, up] : devices)
        list.push_back({{"id", id}, {"up_to", up}});
    AtomicFileWriter writer(file_);
    // The new name must be on disk as well as the bytes before anything is sent past the old mark.
    return writer.write(nlohmann::json{{"devices", list}}.dump()) && writer.commit() &&
           syncFolder(file_.parent_path());
}

} // namespace quillet
