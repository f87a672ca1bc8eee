#include "waiting_changes.h"

#include <string>

#include "quillet/repository.h"
#include "recovery_sql.h"
#include "sql_identifier.h"

namespace quillet {

namespace {

using namespace recoverySql;

// Columns the Host PC's record has no use for: the sequence it gives, this computer's own path.
bool sent(const std::string& column) {
    return column != "server_seq" && column != "local_cache_path";
}

// The column's value as JSON takes it: a value that damage left as bytes, as its text.
std::string jsonValue(const std::string& column) {
    const std::string value = "r." + quotedIdentifier(column);
    return "CASE WHEN typeof(" + value + ") = 'blob' THEN CAST(" + value + " AS TEXT) ELSE " + value + " END";
}

} // namespace

std::map<std::string, std::int64_t> WaitingChanges::queueAgain(sqlite3* target) {
    // The last time the file matched the Host PC: the end of its last sync, which pushed every change
    // made before it and pulled the records back. None when it never synced.
    const std::string since = "(SELECT julianday(last_sync_at) FROM sync_state WHERE id = 1)";
    const auto later = [&](const std::string& column) {
        return "COALESCE(julianday(r." + column + ") > " + since + ", r." + column + " IS NOT NULL)";
    };
    std::map<std::string, std::int64_t> queued;
    const auto& columns = QuilletRepository::syncTableColumns();
    for (const std::string& table : QuilletRepository::pullTableOrder()) {
        const auto found = columns.find(table);
        if (found == columns.end()) continue;
        std::string payload;
        for (const std::string& column : found->second) {
            if (!sent(column)) continue;
            payload += (payload.empty() ? "" : ", ") + quotedText(column) + ", " + jsonValue(column);
        }
        // A change the file kept from a page no tree reached, made on a version older than the row's.
        const std::string mayBeOlder =
            "EXISTS (SELECT 1 FROM sync_outbox o JOIN recovery_untrusted_rows u ON u.tbl = 'sync_outbox' AND u.id = o.id "
            "WHERE o.table_name = " + quotedText(table) + " AND o.record_id = r.id AND o.base_server_seq < r.server_seq)";
        const std::string partial = table == "items" ? "r.id IN (SELECT id FROM recovery_from_index)" : "0";
        exec(target, "INSERT INTO sync_outbox (table_name, record_id, payload_json, base_server_seq, client_updated_at) "
                     "SELECT " + quotedText(table) + ", r.id, json_object(" + payload + "), COALESCE(CAST(r.server_seq AS "
                     "INTEGER), 0), COALESCE(" + jsonValue("updated_at") + ", '') FROM " + quotedIdentifier(table) +
                     " r WHERE typeof(r.id) = 'text' AND NOT (" + partial + ") AND (r.server_seq = 0 OR " + since +
                     " IS NULL OR " + later("updated_at") + " OR " +
                     later("deleted_at") + " OR " + mayBeOlder + ") ORDER BY r.updated_at, r.id");
        queued[table] += sqlite3_changes64(target);
        if (table == "items") {
            // The removal of an item the index of the items' states holds as removed.
            exec(target, "INSERT INTO sync_outbox (table_name, record_id, payload_json, base_server_seq, "
                         "client_updated_at) SELECT 'items', r.id, json_object('id', r.id, 'deleted_at', " + jsonValue("deleted_at") +
                         ", 'updated_at', " + jsonValue("deleted_at") + "), COALESCE(CAST(r.server_seq AS INTEGER), 0), " +
                         jsonValue("deleted_at") + " FROM items r WHERE typeof(r.id) = 'text' AND " + partial +
                         " AND r.deleted_at IS NOT NULL AND (" + since + " IS NULL OR " + later("deleted_at") +
                         ") ORDER BY r.deleted_at, r.id");
            queued[table] += sqlite3_changes64(target);
        }
    }
    return queued;
}

} // namespace quillet
