#pragma once

// Outcomes of the sync client's operations. The client never throws to its caller: every
// failure ends up as the texts of one of these values.

#include <cstdint>
#include <optional>
#include <string>

namespace quillet {

struct SyncResult {
    bool ok = false;
    // Outbox entries the Host PC accepted plus attachment files it stored.
    std::int64_t pushed = 0;
    // Records applied from pulled pages.
    std::int64_t pulled = 0;
    // Conflicts named in push replies plus attachment conflict copies.
    std::int64_t conflicts = 0;
    // The server sequence the run pulled up to (0 when not ok).
    std::int64_t latestSeq = 0;
    // Local records changed by the run (merged conflicts, conflict copies, pulled records).
    bool dataChanged = false;
    std::string statusText;
    // Absent when ok.
    std::optional<std::string> error;
    // Pulled changes kept until their parent is pulled (0 when not ok).
    std::int64_t waiting = 0;
};

struct HealthCheckResult {
    bool ok = false;
    std::string message;
};

} // namespace quillet
