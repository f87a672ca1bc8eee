#pragma once

// The sync_outbox rows as tests read them, oldest first.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillet/database.h"

namespace quillet::testing_support {

struct OutboxRow {
    std::string table, record;
    nlohmann::json payload;
    std::int64_t base = 0;
    std::string clientUpdatedAt;
};

inline std::vector<OutboxRow> readOutbox(QuilletDatabase& db) {
    std::vector<OutboxRow> rows;
    for (const SQLRow& row : db.query("SELECT * FROM sync_outbox ORDER BY id")) {
        rows.push_back({row.stringOrEmpty("table_name"), row.stringOrEmpty("record_id"),
                        nlohmann::json::parse(row.stringOrEmpty("payload_json")),
                        row.intOrZero("base_server_seq"), row.stringOrEmpty("client_updated_at")});
    }
    return rows;
}

} // namespace quillet::testing_support
