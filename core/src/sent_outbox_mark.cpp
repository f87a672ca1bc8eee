#include "sent_outbox_mark.h"

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "atomic_file_writer.h"
#include "file_bytes.h"

namespace quillet {

namespace {

// A mark names a few device ids and numbers; anything longer is no mark of ours.
constexpr std::uintmax_t maxMarkBytes = 64 * 1024;
// Dropped ids kept a device, the latest: the few a comparison drops, not a log.
constexpr std::size_t keptDropped = 512;
// The ids of the devices a file had before its latest: a backup may be older than a renewal.
constexpr std::size_t keptDevices = 8;

} // namespace

SentOutboxMark::SentOutboxMark(const std::filesystem::path& databasePath)
    : file_(databasePath.string() + "-sent") {}

std::vector<SentOutboxMark::Device> SentOutboxMark::read() const {
    std::vector<Device> devices;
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
        Device read{id->get<std::string>(), std::max<std::int64_t>(upTo->get<std::int64_t>(), 0), {}};
        if (const auto dropped = device.find("dropped"); dropped != device.end() && dropped->is_array())
            for (const auto& outboxId : *dropped)
                if (outboxId.is_number_integer() && outboxId.get<std::int64_t>() > 0 &&
                    read.dropped.size() < keptDropped)
                    read.dropped.push_back(outboxId.get<std::int64_t>());
        devices.push_back(std::move(read));
    }
    return devices;
}

std::int64_t SentOutboxMark::upTo(const std::string& deviceId) const {
    if (deviceId.empty()) return 0;
    std::int64_t found = 0;
    for (const Device& device : read())
        if (device.id == deviceId) found = std::max(found, device.upTo);
    return found;
}

std::vector<std::int64_t> SentOutboxMark::dropped(const std::string& deviceId) const {
    std::vector<std::int64_t> ids;
    if (deviceId.empty()) return ids;
    for (const Device& device : read())
        if (device.id == deviceId) ids.insert(ids.end(), device.dropped.begin(), device.dropped.end());
    return ids;
}

bool SentOutboxMark::raise(const std::string& deviceId, std::int64_t upTo) const {
    return update(deviceId, [&](Device& device) { device.upTo = std::max(device.upTo, upTo); });
}

bool SentOutboxMark::keepDropped(const std::string& deviceId, const std::vector<std::int64_t>& ids) const {
    if (ids.empty()) return true;
    return update(deviceId, [&](Device& device) {
        device.dropped.insert(device.dropped.end(), ids.begin(), ids.end());
        if (device.dropped.size() > keptDropped)
            device.dropped.erase(device.dropped.begin(),
                                 device.dropped.end() - static_cast<std::ptrdiff_t>(keptDropped));
        // An id recorded here is never given out again, or a new change under it would be dropped.
        device.upTo = std::max(device.upTo, *std::max_element(ids.begin(), ids.end()));
    });
}

bool SentOutboxMark::update(const std::string& deviceId, const std::function<void(Device&)>& change) const {
    auto devices = read();
    // The device goes last, as the latest; what the mark named of it twice is joined.
    Device kept{deviceId, 0, {}};
    std::erase_if(devices, [&](const Device& device) {
        if (device.id != deviceId) return false;
        kept.upTo = std::max(kept.upTo, device.upTo);
        kept.dropped.insert(kept.dropped.end(), device.dropped.begin(), device.dropped.end());
        return true;
    });
    change(kept);
    devices.push_back(std::move(kept));
    return write(std::move(devices));
}

bool SentOutboxMark::write(std::vector<Device> devices) const {
    if (devices.size() > keptDevices)
        devices.erase(devices.begin(), devices.end() - static_cast<std::ptrdiff_t>(keptDevices));
    nlohmann::json list = nlohmann::json::array();
    for (const Device& device : devices) {
        nlohmann::json entry{{"id", device.id}, {"up_to", device.upTo}};
        if (!device.dropped.empty()) entry["dropped"] = device.dropped;
        list.push_back(std::move(entry));
    }
    // The writer puts the new name on disk as well as the bytes, before anything is sent past the
    // old mark.
    AtomicFileWriter writer(file_);
    return writer.write(nlohmann::json{{"devices", list}}.dump()) && writer.commit();
}

} // namespace quillet
