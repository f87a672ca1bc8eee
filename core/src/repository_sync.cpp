/*
 * Keeps the local side of a sync exchange in two tables: sync_outbox, the queue of changes waiting
 * for an answer, and sync_state, whose row with id 1 holds the device id, the pull position and
 * the server address. fetchOutboxBatch reads the oldest queued changes without removing them, so
 * they stay queued until ackOutboxEntries settles the replies and deletes the answered rows.
 * Progress is then recorded through updateSyncState, which touches only the values it is given.
 */
#include "quillet/repository.h"

#include <algorithm>
#include <map>

#include "json_values.h"
#include "quillet/outbox_entry.h"
#include "quillet/records.h"
#include "sql_step_row.h"

namespace quillet {

std::int64_t QuilletRepository::outboxCount() {
    auto row = db()->queryOne("SELECT COUNT(*) AS c FROM sync_outbox");
    return row ? row->int_("c").value_or(0) : 0;
}

// Looks only at rows still queued, so the result can fall once acknowledged rows are deleted, and
// is 0 for an empty queue.
std::int64_t QuilletRepository::outboxHighestId() {
    auto row = db()->queryOne("SELECT COALESCE(MAX(id), 0) AS id FROM sync_outbox");
    return row ? row->int_("id").value_or(0) : 0;
}

SyncState QuilletRepository::getSyncState() {
    // Without a row the defaults of SyncState are returned; lastSyncAt alone can stay empty when
    // the row exists.
    SyncState state;
    if (auto row = db()->queryOne("SELECT * FROM sync_state WHERE id = 1")) {
        state.deviceId = row->stringOrEmpty("device_id");
        state.lastPulledSeq = row->int_("last_pulled_seq").value_or(0);
        state.lastSyncAt = row->string("last_sync_at");
        state.serverUrl = row->stringOrEmpty("server_url");
    }
    return state;
}

// An absent argument leaves its column as it was, so no column can be set to NULL from here. The
// pull position is written as given, even if lower than the stored one.
void QuilletRepository::updateSyncState(std::optional<std::int64_t> lastPulledSeq,
                                        std::optional<std::string> lastSyncAt,
                                        std::optional<std::string> serverUrl) {
    std::string assignments;
    std::vector<SQLValue> params;
    // Text and parameters grow together, so each placeholder meets its own value: a position and a
    // URL give "last_pulled_seq = ?, server_url = ?" with two parameters in that order.
    auto add = [&](const char* assignment, SQLValue value) {
        if (!assignments.empty()) assignments += ", ";
        assignments += assignment;
        params.push_back(std::move(value));
    };
    if (lastPulledSeq) add("last_pulled_seq = ?", *lastPulledSeq);
    if (lastSyncAt) add("last_sync_at = ?", *lastSyncAt);
    if (serverUrl) add("server_url = ?", *serverUrl);
    // With nothing to set, the statement would have an empty SET list, which is not valid SQL.
    if (params.empty()) return;
    db()->inTransaction(
        [&] { db()->execute("UPDATE sync_state SET " + assignments + " WHERE id = 1", params); });
}

std::vector<OutboxEntry> QuilletRepository::fetchOutboxBatch(std::int64_t limit) {
    auto rows =
        db()->query(R"(SELECT id, table_name, record_id, payload_json, base_server_seq, client_updated_at
FROM sync_outbox
ORDER BY id ASC
LIMIT ?)",
                    {limit});
    std::vector<OutboxEntry> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows) {
        OutboxEntry entry;
        entry.outboxId = row.int_("id").value_or(0);
        entry.tableName = row.stringOrEmpty("table_name");
        entry.recordId = row.stringOrEmpty("record_id");
        // Parsing with exceptions off turns malformed text into a discarded value, which then
        // becomes an empty object, so one unreadable payload does not stop the batch.
        auto payload = nlohmann::json::parse(row.stringOrEmpty("payload_json"), nullptr, false);
        entry.payload = payload.is_object() ? std::move(payload) : nlohmann::json::object();
        entry.baseServerSeq = row.int_("base_server_seq").value_or(0);
        entry.clientUpdatedAt = row.stringOrEmpty("client_updated_at");
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Settles the replies in one transaction and returns the ids that are still queued because their
// answers were not taken as this file's.
std::vector<std::int64_t> QuilletRepository::ackOutboxEntries(const std::vector<nlohmann::json>& acknowledgements) {
    if (acknowledgements.empty()) return {};
    const auto& columns = syncTableColumns();
    return db()->inTransaction([&] {
        // The highest outbox id answered with another record than the one it was sent with. Ids
        // go out in order, so the Host PC knew every one below it as well: those answers are no
        // more this file's changes than that one, whatever record they name.
        std::int64_t answeredBefore = 0;
        // Bound as one JSON parameter, so the query text stays the same for any number of ids.
        nlohmann::json ids = nlohmann::json::array();
        for (const auto& ack : acknowledgements)
            if (const auto outboxId = jsonNumber(ack, "outbox_id")) ids.push_back(*outboxId);
        // The rows a reply answers, read together.
        std::map<std::int64_t, std::pair<std::string, std::string>> sent;
        if (!ids.empty())
            db()->forEachRow("SELECT id, table_name, record_id FROM sync_outbox WHERE id IN (SELECT value FROM json_each(?))",
                             {ids.dump()}, [&](const SQLStepRow& row) {
                                 sent.emplace(row.value(0).intValue(),
                                              std::pair{row.stringOrEmpty(1), row.stringOrEmpty(2)});
                             });
        // This pass must finish before anything is deleted, since a later answer can raise the
        // limit over an earlier one. If 5, 6 and 7 are answered and 6 names another record, the
        // limit is 6: 5 and 6 are kept, 7 is settled.
        for (const auto& ack : acknowledgements) {
            const auto outboxId = jsonNumber(ack, "outbox_id");
            const auto table = ack.find("table_name");
            const auto record = ack.find("record_id");
            if (!outboxId || table == ack.end() || !table->is_string() || record == ack.end() || !record->is_string())
                continue;
            // An id no longer queued has nothing to compare with and does not raise the limit.
            const auto row = sent.find(*outboxId);
            if (row != sent.end() && (row->second.first != table->get_ref<const std::string&>() ||
                                      row->second.second != record->get_ref<const std::string&>()))
                answeredBefore = std::max(answeredBefore, *outboxId);
        }
        std::vector<std::int64_t> kept;
        for (const auto& ack : acknowledgements) {
            const auto outboxId = jsonNumber(ack, "outbox_id");
            if (outboxId && *outboxId <= answeredBefore) {
                if (db()->queryOne("SELECT 1 AS found FROM sync_outbox WHERE id = ?", {*outboxId}))
                    kept.push_back(*outboxId);
                continue;
            }
            const std::string table = jsonText(ack, "table_name");
            const std::string recordId = jsonText(ack, "record_id");
            // A missing number becomes 0 and fails the check below, so the row keeps its
            // server_seq.
            const std::int64_t seq = jsonNumber(ack, "server_seq").value_or(0);
            // The table name reaches SQL only once it matched a synced table.
            if (columns.contains(table) && !recordId.empty() && seq >= 1) {
                // MAX stops a late answer from moving a row back: 40 stays 40 when 35 arrives.
                db()->execute("UPDATE " + table + " SET server_seq = MAX(server_seq, ?) WHERE id = ?",
                              {seq, recordId});
            }
            // The update below needs the id, because local_changes_json maps each key to the
            // outbox id that last set it. Settling 12 turns {"title":12,"body":15} into
            // {"body":15}; the later change is still owed.
            if (!outboxId) continue;
            // The Host PC holds the change: its record's row owes none of the values it set last.
            if (const auto row = sent.find(*outboxId); row != sent.end() && columns.contains(row->second.first))
                db()->execute("UPDATE " + row->second.first +
                                  " SET local_changes_json = (SELECT json_group_object(key, value) FROM "
                                  "json_each(local_changes_json) WHERE value IS NOT ?1) WHERE id = ?2 AND "
                                  "json_valid(local_changes_json) AND EXISTS (SELECT 1 FROM "
                                  "json_each(local_changes_json) WHERE value = ?1)",
                              {*outboxId, row->second.second});
            // Runs even when the answer had no usable table, record or server_seq; an id answered
            // twice deletes nothing the second time.
            db()->execute("DELETE FROM sync_outbox WHERE id = ?", {*outboxId});
        }
        return kept;
    });
}

// Replaces only the device id; the pull position, server address and queued changes stay.
void QuilletRepository::renewDevice() {
    db()->inTransaction(
        [&] { db()->execute("UPDATE sync_state SET device_id = ? WHERE id = 1", {newId()}); });
}

} // namespace quillet
