/*
 * Reads sync_outbox into plain structs with the payload already parsed, so tests can compare keys
 * and values.
 */
#include "support/outbox_rows.h"

namespace quillet::testing {

std::set<std::string> OutboxRow::keys() const {
    std::set<std::string> out;
    for (const auto& [key, value] : payload.items())
        out.insert(key);
    return out;
}

std::vector<OutboxRow> readOutbox(QuilletDatabase& db, const std::string& tableName) {
    std::vector<OutboxRow> rows;
    // Ordered by id, so rows come in the order of their ids whatever the filter leaves out.
    for (const SQLRow& row : db.query("SELECT * FROM sync_outbox ORDER BY id")) {
        if (!tableName.empty() && row.stringOrEmpty("table_name") != tableName) continue;
        // parse throws on text that is not JSON, so a broken payload stops the read instead of
        // passing as empty.
        rows.push_back({row.intOrZero("id"), row.stringOrEmpty("table_name"), row.stringOrEmpty("record_id"),
                        nlohmann::json::parse(row.stringOrEmpty("payload_json")),
                        row.intOrZero("base_server_seq"), row.stringOrEmpty("client_updated_at"),
                        row.intOrZero("retry_count")});
    }
    return rows;
}

} // namespace quillet::testing
