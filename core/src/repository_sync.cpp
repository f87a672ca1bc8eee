// The storage half of a sync run: outbox count and batches, acknowledgements, sync state.

#include "quillet/json_values.h"
#include "quillet/outbox_entry.h"
#include "quillet/repository.h"
#include "quillet/sync_state.h"

namespace quillet {

std::int64_t QuilletRepository::outboxCount() {
    const auto row = db_->queryOne("SELECT COUNT(*) AS c FROM sync_outbox");
    if (!row) return 0;
    const auto it = row->values.find("c");
    return it != row->values.end() && it->second.isInt() ? it->second.intValue() : 0;
}

SyncState QuilletRepository::getSyncState() {
    const auto row = db_->queryOne("SELECT * FROM sync_state WHERE id = 1");
    if (!row) return SyncState{};
    return SyncState{row->stringOrEmpty("device_id"), row->int_("last_pulled_seq").value_or(0),
                     row->string("last_sync_at"), row->stringOrEmpty("server_url")};
}

void QuilletRepository::updateSyncState(std::optional<std::int64_t> lastPulledSeq,
                                        std::optional<std::string> lastSyncAt,
                                        std::optional<std::string> serverUrl) {
    std::string assignments;
    std::vector<SQLValue> params;
    auto assign = [&](const char* assignment, SQLValue value) {
        if (!assignments.empty()) assignments += ", ";
        assignments += assignment;
        params.push_back(std::move(value));
    };
    if (lastPulledSeq) assign("last_pulled_seq = ?", SQLValue::int_(*lastPulledSeq));
    if (lastSyncAt) assign("last_sync_at = ?", SQLValue::text(*lastSyncAt));
    if (serverUrl) assign("server_url = ?", SQLValue::text(*serverUrl));
    if (params.empty()) return;
    db_->inTransaction(
        [&] { db_->execute("UPDATE sync_state SET " + assignments + " WHERE id = 1", params); });
}

std::vector<OutboxEntry> QuilletRepository::fetchOutboxBatch(std::int64_t limit) {
    const auto rows =
        db_->query(R"SQL(SELECT id, table_name, record_id, payload_json, base_server_seq, client_updated_at
FROM sync_outbox
ORDER BY id ASC
LIMIT ?)SQL",
                   {SQLValue::int_(limit)});
    std::vector<OutboxEntry> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows) {
        auto payload = nlohmann::json::parse(row.stringOrEmpty("payload_json"), nullptr, false);
        if (payload.is_discarded() || !payload.is_object()) payload = nlohmann::json::object();
        entries.push_back(OutboxEntry{row.int_("id").value_or(0), row.stringOrEmpty("table_name"),
                                      row.stringOrEmpty("record_id"), std::move(payload),
                                      row.int_("base_server_seq").value_or(0),
                                      row.stringOrEmpty("client_updated_at")});
    }
    return entries;
}

void QuilletRepository::ackOutboxEntries(const std::vector<nlohmann::json>& acknowledgements) {
    if (acknowledgements.empty()) return;
    const auto& tables = syncTableColumns();
    db_->inTransaction([&] {
        for (const auto& ack : acknowledgements) {
            const std::string table = jsonText(ack, "table_name");
            const std::string recordId = jsonText(ack, "record_id");
            const std::int64_t seq = jsonNumber(ack, "server_seq").value_or(0);
            // The table name enters the statement only once it is known to be a synced table.
            if (tables.count(table) && !recordId.empty() && seq >= 1)
                db_->execute("UPDATE " + table + " SET server_seq = MAX(server_seq, ?) WHERE id = ?",
                             {SQLValue::int_(seq), SQLValue::text(recordId)});
            if (const auto outboxId = jsonNumber(ack, "outbox_id"))
                db_->execute("DELETE FROM sync_outbox WHERE id = ?", {SQLValue::int_(*outboxId)});
        }
    });
}

} // namespace quillet
