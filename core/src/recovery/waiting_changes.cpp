#include "waiting_changes.h"

#include "quillet/repository.h"
#include "recovery_sql.h"
#include "sql_identifier.h"
#include "table_names.h"

namespace quillet {

namespace {

using namespace recoverySql;

// The column's value as JSON takes it: a value that damage left as bytes, as its text.
std::string jsonValue(const std::string& column) {
    const std::string value = quotedIdentifier(column);
    return "CASE WHEN typeof(" + value + ") = 'blob' THEN CAST(" + value + " AS TEXT) ELSE " + value + " END";
}

} // namespace

void WaitingChanges::makeMarkTable(sqlite3* target) {
    // The rows: "mark" (the file's last pull and device), the items back from the search index,
    // the removed items only the index of their states still knows, the rows read from pages no
    // tree reached, the values the recovery reset and the rows it set aside for a lost parent.
    for (const char* table : {tableNames::recheckMark, tableNames::recheckMarkCopy})
        exec(target,
             "CREATE TABLE " + quotedIdentifier(table) +
                 " (id TEXT PRIMARY KEY, tbl TEXT NOT NULL DEFAULT '', record_id TEXT NOT NULL DEFAULT '', "
                 "kind TEXT NOT NULL, detail TEXT NOT NULL DEFAULT '')");
}

void WaitingChanges::joinCopies(sqlite3* target) {
    exec(target,
         "INSERT OR IGNORE INTO sync_recheck (id, tbl, record_id, kind, detail) SELECT id, tbl, record_id, "
         "kind, detail FROM sync_recheck_copy; DELETE FROM sync_recheck_copy");
}

bool WaitingChanges::marked(sqlite3* target) {
    if (count(target, "SELECT COUNT(*) FROM sync_recheck WHERE id = 'mark'") == 0) {
        exec(target, "DROP TABLE sync_recheck; DROP TABLE sync_recheck_copy");
        return false;
    }
    exec(target,
         "DELETE FROM sync_recheck_copy; INSERT INTO sync_recheck_copy (id, tbl, record_id, kind, detail) "
         "SELECT id, tbl, record_id, kind, detail FROM sync_recheck");
    return count(target, "SELECT COUNT(*) FROM sync_recheck WHERE id = 'mark' AND kind = 'mark'") > 0;
}

void WaitingChanges::markForRecheck(sqlite3* target, bool lost) {
    // A mark an earlier recovery left keeps its last pull and device, and is to compare again.
    exec(target,
         std::string("INSERT INTO sync_recheck (id, kind, detail) SELECT 'mark', 'mark', json_object(") +
             "'last_pulled_seq', (SELECT last_pulled_seq FROM sync_state WHERE id = 1), "
             "'device_id', (SELECT device_id FROM sync_state WHERE id = 1)" +
             (lost ? ", 'lost', 1" : "") + ") WHERE 1 ON CONFLICT (id) DO UPDATE SET kind = 'mark'");
    exec(target, "INSERT OR IGNORE INTO sync_recheck (id, tbl, record_id, kind) SELECT 'index/items/' || id, "
                 "'items', id, 'from_index' FROM recovery_from_index");
    exec(target,
         "INSERT OR IGNORE INTO sync_recheck (id, tbl, record_id, kind, detail) SELECT 'removed/items/' || "
         "id, 'items', id, 'removed', json_object('deleted_at', deleted_at) FROM recovery_removed");
    // A row such a page gave may be an older copy of it: what it holds need not be what the user
    // left, but for the values of changes made after this recovery, which gave out no id above
    // the outbox's last. One only a lost last transaction may have written since is as that
    // transaction found it, as the outbox is: it holds what the user left before it.
    exec(target, "INSERT INTO sync_recheck (id, tbl, record_id, kind, detail) SELECT 'untrusted/' || tbl || "
                 "'/' || id, tbl, id, 'untrusted', json_object('outbox_up_to', (SELECT COALESCE(MAX(id), 0) FROM "
                 "sync_outbox)) FROM recovery_untrusted_rows WHERE tbl != 'sync_outbox' AND typeof(id) = 'text' "
                 "AND older ON CONFLICT (id) DO UPDATE SET detail = excluded.detail");
}

void WaitingChanges::markRenewed(sqlite3* target) {
    exec(target,
         "UPDATE sync_recheck SET detail = json_set(CASE WHEN json_valid(detail) THEN detail ELSE '{}' END, "
         "'$.renewed_up_to', MAX(COALESCE(CASE WHEN json_valid(detail) THEN json_extract(detail, "
         "'$.renewed_up_to') END, 0), (SELECT COALESCE(MAX(id), 0) FROM sync_outbox))) WHERE id = 'mark'");
}

void WaitingChanges::markForPull(sqlite3* target) {
    exec(target, "INSERT OR IGNORE INTO sync_recheck (id, kind, detail) SELECT 'mark', 'pull', json_object("
                 "'last_pulled_seq', (SELECT last_pulled_seq FROM sync_state WHERE id = 1), "
                 "'device_id', (SELECT device_id FROM sync_state WHERE id = 1))");
}

void WaitingChanges::keepAside(sqlite3* target, const std::string& table, const std::string& column,
                               const std::string& missing, bool cleared) {
    const auto& synced = QuilletRepository::syncTableColumns();
    const auto columns = synced.find(table);
    if (columns == synced.end()) return;
    const std::string kind = cleared ? "reset" : "set_aside";
    std::string detail;
    if (cleared) {
        detail = quotedText(column) + ", " + jsonValue(column);
    } else {
        for (const std::string& name : columns->second)
            if (name != "local_cache_path")
                detail += (detail.empty() ? "" : ", ") + quotedText(name) + ", " + jsonValue(name);
        // A file's edit waiting for its upload lives only here, with the file: kept apart from the
        // record, so that the row can come back with it once its parent does.
        if (table == "attachments")
            detail += ", 'local', json_object('local_cache_path', " + jsonValue("local_cache_path") +
                      ", 'dirty_local', dirty_local, 'synced_sha256', " + jsonValue("synced_sha256") + ")";
    }
    // A second value cleared from one row joins the first.
    exec(target,
         "INSERT INTO sync_recheck (id, tbl, record_id, kind, detail) SELECT " +
             quotedText(kind + "/" + table + "/") + " || id, " + quotedText(table) + ", id, " +
             quotedText(kind) + ", json_object(" + detail + ") FROM " + quotedIdentifier(table) +
             " WHERE typeof(id) = 'text' AND " + missing +
             " ON CONFLICT (id) DO UPDATE SET detail = json_patch(sync_recheck.detail, excluded.detail)");
}

void WaitingChanges::dropStale(sqlite3* target) {
    for (const std::string& table : QuilletRepository::pullTableOrder())
        exec(target,
             "DELETE FROM sync_outbox WHERE table_name = " + quotedText(table) +
                 " AND id IN (SELECT u.id FROM recovery_untrusted_rows u WHERE u.tbl = 'sync_outbox') AND "
                 "base_server_seq < (SELECT r.server_seq FROM " +
                 quotedIdentifier(table) + " r WHERE r.id = sync_outbox.record_id)");
}

} // namespace quillet
