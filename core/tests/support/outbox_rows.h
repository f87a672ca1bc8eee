#pragma once

// The sync_outbox rows as tests read them, oldest first.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillet/database.h"

namespace quillet::testing {

struct OutboxRow {
    std::int64_t id = 0;
    std::string tableName;
    std::string recordId;
    nlohmann::json payload;
    std::int64_t baseServerSeq = 0;
    std::string clientUpdatedAt;
    std::int64_t retryCount = 0;

    // The payload's keys, sorted.
    std::set<std::string> keys() const;
};

// Every row, or only those of `tableName` when it is given.
std::vector<OutboxRow> readOutbox(QuilletDatabase& db, const std::string& tableName = "");

} // namespace quillet::testing
