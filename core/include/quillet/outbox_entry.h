#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace quillet {

// One recorded local change (a `sync_outbox` row) on its way to the server.
struct OutboxEntry {
    std::int64_t outboxId = 0; // the row's `id`
    std::string tableName{};
    std::string recordId{};
    nlohmann::json payload = nlohmann::json::object(); // the changed columns, snake case
    std::int64_t baseServerSeq = 0;
    std::string clientUpdatedAt{};
};

} // namespace quillet
