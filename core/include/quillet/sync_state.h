#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillet {

// The one `sync_state` row.
struct SyncState {
    std::string deviceId{};
    std::int64_t lastPulledSeq = 0;          // highest server sequence pulled so far
    std::optional<std::string> lastSyncAt{}; // as the sync client stores it
    std::string serverUrl{};                 // base address of the server last synced with
};

} // namespace quillet
