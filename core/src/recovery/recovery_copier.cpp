#include "recovery_copier.h"

#include <algorithm>

#include "database_file_pages.h"
#include "file_record.h"
#include "quillet/database.h"
#include "quillet/database_recovery.h"
#include "quillet/ids.h"
#include "sql_identifier.h"
#include "table_names.h"
#include "waiting_changes.h"

namespace quillet {

namespace {

using namespace recoverySql;

// A version 7 id's time, as a stored timestamp.
std::optional<std::string> timeOfId(const std::string& id) {
    if (id.size() != 36 || id[8] != '-' || id[13] != '-' || id[14] != '7') return std::nullopt;
    std::int64_t millis = 0;
    for (const char c : id.substr(0, 8) + id.substr(9, 4)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        millis = millis * 16 + digit;
    }
    return QuilletIDs::utcNowISO(static_cast<Instant>(millis) / 1000.0);
}

} // namespace

RecoveryCopier::RecoveryCopier(const DatabaseFilePages& pages, sqlite3* target, const Clock& clock,
                               std::stop_token stop)
    : RecoveryCopier(pages, target, clock, std::move(stop), TableShape::ofApp(target)) {}

// `shapes` are the new file's own, so their columns are the ones it has.
RecoveryCopier::RecoveryCopier(const DatabaseFilePages& pages, sqlite3* target, const Clock& clock,
                               std::stop_token stop, const std::vector<TableShape>& shapes)
    : target_(target), clock_(clock), stop_(stop),
      scan_(pages, shapes, {tableNames::indexCopy, tableNames::itemStates}, stop), indexCopy_{tableNames::indexCopy} {
    // The search index's copy is read only for the items whose rows are lost.
    for (const TableShape& shape : shapes) {
        if (!shape.index.empty() || shape.table == tableNames::sequences || shape.table == tableNames::indexCopy)
            continue;
        std::set<std::string>& columns = targetColumns_[shape.table];
        if (columns.empty()) order_.push_back(shape.table);
        for (const TableShape::Column& column : shape.columns)
            columns.insert(column.name);
    }
}

DatabaseRecoveryReport RecoveryCopier::run() {
    // The search index is filled once, after the rows: through the triggers, each row's own
    // statement would write out the index's pending terms as a segment of their own.
    std::vector<std::string> searchTriggers;
    {
        const Statement triggers = prepare(
            target_, "SELECT name, sql FROM sqlite_schema WHERE type = 'trigger' AND sql LIKE '%items_fts%'");
        while (sqlite3_step(triggers.get()) == SQLITE_ROW) {
            searchTriggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(triggers.get(), 1)));
            exec(target_, "DROP TRIGGER " +
                              quotedIdentifier(reinterpret_cast<const char*>(sqlite3_column_text(triggers.get(), 0))));
        }
    }
    // `older`: the row's copy may be older than the file's other rows, not only than a lost last
    // transaction.
    exec(target_, "CREATE TABLE recovery_untrusted_rows (tbl TEXT NOT NULL, id NOT NULL, older INTEGER NOT NULL, "
                  "PRIMARY KEY (tbl, id)) WITHOUT ROWID; "
                  "CREATE TABLE recovery_from_index (id TEXT PRIMARY KEY) WITHOUT ROWID; "
                  "CREATE TABLE recovery_removed (id TEXT PRIMARY KEY, deleted_at) WITHOUT ROWID");
    scan_.run([&](const TableShape& shape, std::int64_t rowid, const FileRecord& record,
                  DamagedFileScan::RowAge age) { copyRow(shape, rowid, record, age); },
              [&](const TableShape& shape, std::int64_t rowid, const FileRecord& record) {
                  dropRow(shape, rowid, record);
              });

    DatabaseRecoveryReport report;
    // Items refused by the new file's rules are lost too, unless the search index holds them.
    const bool itemsWhole = !scan_.damageMet("items") && !scan_.unlocated("items") && !scan_.foundApart("items") &&
                            tables_["items"].refused == 0 &&
                            count(target_, "SELECT COUNT(*) FROM recovery_untrusted_rows WHERE tbl = 'items'") == 0;
    if (!itemsWhole) itemsFromIndex(report);
    // A mark an earlier recovery left, read with the rows, holds until the first sync compares.
    WaitingChanges::joinCopies(target_);
    // Where both copies of a mark took damage and neither gave it, the file may owe a comparison
    // whose details are gone.
    const bool markLost = scan_.damageMet(tableNames::recheckMark) &&
                          scan_.damageMet(tableNames::recheckMarkCopy) &&
                          count(target_, "SELECT COUNT(*) FROM sync_recheck WHERE id = 'mark'") == 0;
    // Where the file lost its device, its waiting changes went out, if they did, under an id it no
    // longer holds: only the Host PC's records can tell which it took.
    const bool deviceLost = count(target_, "SELECT COUNT(*) FROM sync_state WHERE id = 1") == 0;
    // A lost commit of the log may have taken waiting changes with it, whatever the outbox's pages hold.
    const bool compares =
        outboxDamaged() || scan_.commitsMayBeLost() || markLost ||
        (deviceLost && count(target_, "SELECT COUNT(*) FROM sync_outbox") > 0) ||
        count(target_, "SELECT COUNT(*) FROM sync_recheck WHERE id = 'mark' AND kind = 'mark'") > 0;
    // Before the rows that name a lost parent go: an item keeps a default category it names.
    restoreDefaultCategories();
    dropOrphans(compares);
    // A file's edit waiting for its upload goes with its record: without the row its bytes have
    // nothing to reach the Host PC by, and the record would name bytes the Host PC never gets.
    exec(target_, "DELETE FROM sync_outbox WHERE table_name = 'attachments' AND (CASE WHEN json_valid(payload_json) "
                  "THEN json_type(payload_json, '$.sha256') IS NOT NULL AND json_type(payload_json, '$.created_at') "
                  "IS NULL END) AND NOT EXISTS (SELECT 1 FROM attachments a WHERE a.id = sync_outbox.record_id)");
    // Before the counter may renew the device: the mark names the one the rows were written by.
    if (compares) WaitingChanges::markForRecheck(target_, markLost);
    keepOutboxCounter(report);
    if (compares && (report.deviceRenewed || deviceLost)) WaitingChanges::markRenewed(target_);
    WaitingChanges::dropStale(target_);
    if (!compares) WaitingChanges::markForPull(target_);
    report.firstSyncCompares = WaitingChanges::marked(target_);
    report.schemaDamaged = scan_.schemaDamaged();

    for (const std::string& table : order_) {
        // The recovery's own mark is none of the user's records.
        if (tableNames::isRecheckMark(table)) continue;
        DatabaseRecoveryReport::Table& counted = tables_[table];
        counted.name = table;
        // Pages the table's own tree did not lead to may have held rows of it that no page gave.
        counted.damageMet = scan_.damageMet(table) || scan_.unlocated(table);
        report.tables.push_back(counted);
        if (table == "items") report.tables.push_back(indexCopy_);
    }
    const std::int64_t live = count(target_, "SELECT COUNT(*) FROM items WHERE deleted_at IS NULL");
    report.itemsFromRows = live - report.itemsFromIndex;
    report.deviceKept = count(target_, "SELECT COUNT(*) FROM sync_state WHERE id = 1") == 1 && !report.deviceRenewed;
    // Every record is pulled again, from the beginning, as the mark asks: the Host PC's full
    // versions replace what came back partly. A file marked for the comparison keeps its last pull
    // for it; any other keeps it in its mark, for a recovery before that pull ends.
    if (!report.firstSyncCompares) exec(target_, "UPDATE sync_state SET last_pulled_seq = 0");
    report.syncs = count(target_, "SELECT COUNT(*) FROM sync_state WHERE server_url != ''") > 0;
    for (const std::string& statement : QuilletDatabase::searchIndexFill())
        exec(target_, statement);
    for (const std::string& trigger : searchTriggers)
        exec(target_, trigger);
    exec(target_, "DROP TABLE recovery_untrusted_rows; DROP TABLE recovery_from_index; DROP TABLE recovery_removed");
    return report;
}

void RecoveryCopier::checkStop() const {
    if (stop_.stop_requested()) throw DatabaseRecovery::Stopped();
}

bool RecoveryCopier::hasItem(const std::string& id) {
    if (!hasItem_) hasItem_ = prepare(target_, "SELECT 1 FROM items WHERE id = ?1");
    sqlite3_bind_text(hasItem_.get(), 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(hasItem_.get());
    sqlite3_reset(hasItem_.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(target_, rc);
    return rc == SQLITE_ROW;
}

// The columns the new file has, a row id that is its own column taken from the cell. A second copy
// of a row replaces the first where it is read from its own tree and the first was not, or where
// both are alike in that and the second is newer.
RecoveryCopier::Insert& RecoveryCopier::insertFor(const TableShape& shape, int fields) {
    Insert& insert = inserts_[{&shape, fields}];
    if (insert.statement) return insert;
    const std::set<std::string>& columns = targetColumns_[shape.table];
    const std::string table = quotedIdentifier(shape.table);
    std::string names, values, updates;
    bool dated = false;
    for (int i = 0; i < fields; ++i) {
        const TableShape::Column& column = shape.columns[static_cast<std::size_t>(i)];
        if (!columns.contains(column.name)) continue;
        const int field = column.form == TableShape::Form::rowid ? -1 : i;
        insert.fields.push_back(field);
        if (!names.empty()) {
            names += ", ";
            values += ", ";
        }
        names += quotedIdentifier(column.name);
        values += "?" + std::to_string(insert.fields.size());
        if (column.name == "updated_at") dated = true;
        if (column.name == "id") {
            insert.keyField = field;
            continue;
        }
        if (!updates.empty()) updates += ", ";
        updates += quotedIdentifier(column.name) + " = excluded." + quotedIdentifier(column.name);
    }
    insert.trustedParameter = static_cast<int>(insert.fields.size()) + 1;
    const std::string trusted = "?" + std::to_string(insert.trustedParameter);
    const std::string firstUntrusted =
        "EXISTS (SELECT 1 FROM recovery_untrusted_rows u WHERE u.tbl = " + quotedText(shape.table) + " AND u.id = excluded.id)";
    std::string sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")";
    if (insert.keyField && !updates.empty()) {
        sql += " ON CONFLICT(id) DO UPDATE SET " + updates + " WHERE (" + trusted + " AND " + firstUntrusted + ")";
        // Alike: both from their own trees, or both from pages no tree reached.
        if (dated)
            sql += " OR (" + trusted + " != " + firstUntrusted + " AND excluded.updated_at > " + table + ".updated_at)";
    } else {
        sql += " ON CONFLICT DO NOTHING";
        // No parameter for the trust is named: bind nothing to it.
        insert.trustedParameter = 0;
    }
    insert.statement = prepare(target_, sql);
    return insert;
}

void RecoveryCopier::copyRow(const TableShape& shape, std::int64_t rowid, const FileRecord& record,
                             DamagedFileScan::RowAge age) {
    checkStop();
    const bool trusted = age == DamagedFileScan::RowAge::current;
    if (shape.table == tableNames::sequences) {
        if (trusted && textOf(record, 0) == "sync_outbox" && record.kind(1) == FileRecord::Kind::integer)
            outboxCounter_ = std::max(outboxCounter_.value_or(0), record.integer(1));
        return;
    }
    DatabaseRecoveryReport::Table& counted = tables_[shape.table];
    ++counted.read;
    Insert& insert = insertFor(shape, record.fieldCount());
    sqlite3_stmt* statement = insert.statement.get();
    for (std::size_t p = 0; p < insert.fields.size(); ++p) {
        const int field = insert.fields[p];
        if (field < 0)
            sqlite3_bind_int64(statement, static_cast<int>(p) + 1, rowid);
        else
            bindField(statement, static_cast<int>(p) + 1, record, field);
    }
    if (insert.trustedParameter > 0) sqlite3_bind_int(statement, insert.trustedParameter, trusted ? 1 : 0);
    if (!write(target_, statement)) {
        ++counted.refused;
        return;
    }
    if (!insert.keyField || sqlite3_changes64(target_) == 0) return;
    // Which copy the row now holds: one a page no tree reached gave may yet give way.
    std::int64_t& untrusted = untrusted_[shape.table];
    if (trusted && untrusted == 0) return;
    recoverySql::Statement& mark = trusted ? markTrusted_ : markUntrusted_;
    if (!mark)
        mark = prepare(target_, trusted ? "DELETE FROM recovery_untrusted_rows WHERE tbl = ?1 AND id = ?2"
                                        : "INSERT INTO recovery_untrusted_rows (tbl, id, older) VALUES (?1, ?2, ?3) "
                                          "ON CONFLICT (tbl, id) DO UPDATE SET older = excluded.older");
    sqlite3_bind_text(mark.get(), 1, shape.table.c_str(), -1, SQLITE_TRANSIENT);
    if (*insert.keyField < 0)
        sqlite3_bind_int64(mark.get(), 2, rowid);
    else
        bindField(mark.get(), 2, record, *insert.keyField);
    if (!trusted) sqlite3_bind_int(mark.get(), 3, age == DamagedFileScan::RowAge::older ? 1 : 0);
    write(target_, mark.get());
    if (!trusted) ++untrusted;
}

void RecoveryCopier::dropRow(const TableShape& shape, std::int64_t rowid, const FileRecord& record) {
    if (shape.table == tableNames::sequences) return;
    const Insert& insert = insertFor(shape, record.fieldCount());
    if (!insert.keyField) return;
    const Statement drop =
        prepare(target_, "DELETE FROM " + quotedIdentifier(shape.table) + " WHERE id = ?1");
    if (*insert.keyField < 0)
        sqlite3_bind_int64(drop.get(), 1, rowid);
    else
        bindField(drop.get(), 1, record, *insert.keyField);
    if (write(target_, drop.get()) && sqlite3_changes64(target_) > 0) --tables_[shape.table].read;
}

bool RecoveryCopier::outboxDamaged() const {
    const auto refused = tables_.find("sync_outbox");
    const auto untrusted = untrusted_.find("sync_outbox");
    return scan_.damageMet("sync_outbox") || scan_.unlocated("sync_outbox") || scan_.foundApart("sync_outbox") ||
           (refused != tables_.end() && refused->second.refused > 0) ||
           (untrusted != untrusted_.end() && untrusted->second > 0);
}

// Items whose row was not read, from the search index's copy of their texts. Their kind, status
// and removal come from the index of the items' states where it can be read: an item removed
// there stays removed. Everything else takes its default, and the version is dated to the
// item's creation with no server sequence, so the Host PC's record wins the next pull and nothing
// of it is sent back as a change.
void RecoveryCopier::itemsFromIndex(DatabaseRecoveryReport& report) {
    exec(target_, "CREATE TABLE recovery_states (id TEXT PRIMARY KEY, kind, status, deleted_at, removed INTEGER) "
                  "WITHOUT ROWID");
    {
        // Of two entries for one item (a freed page's older copy), a removal wins.
        const Statement state = prepare(
            target_, "INSERT INTO recovery_states (id, kind, status, deleted_at, removed) VALUES (?1, ?2, ?3, ?4, "
                     "?4 IS NOT NULL) ON CONFLICT(id) DO UPDATE SET kind = excluded.kind, status = excluded.status, "
                     "deleted_at = COALESCE(recovery_states.deleted_at, excluded.deleted_at), "
                     "removed = MAX(recovery_states.removed, excluded.removed)");
        scan_.readDeferred(tableNames::itemStates, [&](const TableShape& shape, std::int64_t, const FileRecord& record,
                                                       DamagedFileScan::RowAge) {
            checkStop();
            const int id = shape.columnOf("id");
            if (!textOf(record, id)) return;
            bindField(state.get(), 1, record, id);
            for (const auto& [column, at] : {std::pair{"kind", 2}, {"status", 3}, {"deleted_at", 4}}) {
                const int field = shape.columnOf(column);
                if (field >= 0 && field < record.fieldCount())
                    bindField(state.get(), at, record, field);
                else
                    sqlite3_bind_null(state.get(), at);
            }
            write(target_, state.get());
        });
    }
    {
        const Statement stateOf =
            prepare(target_, "SELECT kind, status, deleted_at FROM recovery_states WHERE id = ?1");
        const Statement insert = prepare(
            target_, "INSERT INTO items (id, kind, status, title, raw_text, body_md, created_at, updated_at, "
                     "deleted_at) VALUES (?1, COALESCE(?2, 'task'), COALESCE(?3, 'todo'), ?4, ?5, ?6, ?7, ?7, ?8)");
        scan_.readDeferred(tableNames::indexCopy, [&](const TableShape& shape, std::int64_t, const FileRecord& record,
                                                      DamagedFileScan::RowAge) {
            checkStop();
            ++indexCopy_.read;
            const auto id = textOf(record, shape.columnOf("c0"));
            if (!id || id->empty() || hasItem(*id)) return;
            sqlite3_bind_text(stateOf.get(), 1, id->data(), static_cast<int>(id->size()), SQLITE_STATIC);
            int rc = sqlite3_step(stateOf.get());
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(target_, rc);
            const bool known = rc == SQLITE_ROW;
            const auto column = [&](int at) -> std::optional<std::string> {
                if (!known || sqlite3_column_type(stateOf.get(), at) != SQLITE_TEXT) return std::nullopt;
                return reinterpret_cast<const char*>(sqlite3_column_text(stateOf.get(), at));
            };
            const auto kind = column(0);
            const auto status = column(1);
            const auto deletedAt = column(2);
            sqlite3_reset(stateOf.get());
            const std::string stamp = timeOfId(*id).value_or(QuilletIDs::utcNowISO(clock_.now()));
            const auto bindText = [&](int at, const std::optional<std::string>& text) {
                if (text)
                    sqlite3_bind_text(insert.get(), at, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(insert.get(), at);
            };
            const auto copyText = [&](int at, const char* name) {
                const auto text = textOf(record, shape.columnOf(name));
                bindText(at, text.value_or(""));
            };
            bindText(1, *id);
            copyText(4, "c1");
            copyText(5, "c2");
            copyText(6, "c3");
            bindText(7, stamp);
            bindText(8, deletedAt);
            bool stored = false;
            // A kind or status the rules refuse: the defaults then.
            for (const bool withState : {true, false}) {
                bindText(2, withState ? kind : std::nullopt);
                bindText(3, withState ? status : std::nullopt);
                if ((stored = write(target_, insert.get()))) break;
            }
            if (!stored) {
                ++indexCopy_.refused;
                return;
            }
            if (!deletedAt) ++report.itemsFromIndex;
            if (!fromIndex_) fromIndex_ = prepare(target_, "INSERT OR IGNORE INTO recovery_from_index (id) VALUES (?1)");
            sqlite3_bind_text(fromIndex_.get(), 1, id->data(), static_cast<int>(id->size()), SQLITE_STATIC);
            write(target_, fromIndex_.get());
        });
    }
    indexCopy_.damageMet = scan_.damageMet(tableNames::indexCopy);
    // A row from a page that may be a freed one's older copy gives way to a removal the index
    // knows of.
    exec(target_, "UPDATE items SET deleted_at = (SELECT s.deleted_at FROM recovery_states s WHERE s.id = items.id) "
                  "WHERE deleted_at IS NULL AND id IN (SELECT id FROM recovery_untrusted_rows WHERE tbl = 'items') AND EXISTS "
                  "(SELECT 1 FROM recovery_states s WHERE s.id = items.id AND s.removed)");
    report.itemsLost = count(target_, "SELECT COUNT(*) FROM recovery_states s WHERE NOT s.removed AND NOT EXISTS "
                                      "(SELECT 1 FROM items i WHERE i.id = s.id)");
    // An item removed here whose row is lost: only the index of the items' states still knows it.
    exec(target_, "INSERT INTO recovery_removed (id, deleted_at) SELECT s.id, s.deleted_at FROM recovery_states s "
                  "WHERE s.removed AND typeof(s.id) = 'text' AND NOT EXISTS (SELECT 1 FROM items i WHERE i.id = s.id)");
    exec(target_, "DROP TABLE recovery_states");
}


// Rows that name a row this file does not hold: a link or part of a lost item goes, a lost
// category is cleared from its items, as removing the parent would do. Where the first sync
// compares the file with the Host PC, what goes is kept aside for it first.
void RecoveryCopier::dropOrphans(bool keepAside) {
    for (const std::string& table : order_) {
        const Statement keys = prepare(target_, "SELECT \"from\", \"table\", \"to\", on_delete FROM "
                                                "pragma_foreign_key_list(" + quotedIdentifier(table) + ")");
        while (sqlite3_step(keys.get()) == SQLITE_ROW) {
            const auto text = [&](int at) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(keys.get(), at));
                return std::string(value ? value : "");
            };
            const std::string from = quotedIdentifier(text(0));
            const std::string parent = quotedIdentifier(text(1));
            const std::string to = quotedIdentifier(text(2).empty() ? "rowid" : text(2));
            const std::string missing = from + " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + parent + " WHERE " +
                                        to + " = " + quotedIdentifier(table) + "." + from + ")";
            if (keepAside) WaitingChanges::keepAside(target_, table, text(0), missing, text(3) == "SET NULL");
            if (text(3) == "SET NULL") {
                exec(target_, "UPDATE " + quotedIdentifier(table) + " SET " + from + " = NULL WHERE " + missing);
            } else {
                exec(target_, "DELETE FROM " + quotedIdentifier(table) + " WHERE " + missing);
                tables_[table].refused += sqlite3_changes64(target_);
            }
        }
    }
}


// The outbox goes on from the highest id the damaged file gave out, so that no change is ever
// sent under an id the Host PC may hold for this device. Where that id cannot be read, this file
// is a new device to the Host PC.
void RecoveryCopier::keepOutboxCounter(DatabaseRecoveryReport& report) {
    const bool known = outboxCounter_.has_value() ||
                       (!scan_.damageMet(tableNames::sequences) && !scan_.unlocated(tableNames::sequences));
    const std::int64_t highest = std::max(outboxCounter_.value_or(0), count(target_, "SELECT COALESCE(MAX(id), 0) FROM sync_outbox"));
    exec(target_, "DELETE FROM sqlite_sequence WHERE name = 'sync_outbox'");
    if (highest > 0)
        exec(target_, "INSERT INTO sqlite_sequence (name, seq) VALUES ('sync_outbox', " + std::to_string(highest) + ")");
    if (!known && count(target_, "SELECT COUNT(*) FROM sync_state WHERE id = 1") == 1) {
        const Statement renew = prepare(target_, "UPDATE sync_state SET device_id = ?1 WHERE id = 1");
        const std::string device = QuilletIDs::uuidv7(clock_.now(), clock_.randomBytes);
        sqlite3_bind_text(renew.get(), 1, device.c_str(), -1, SQLITE_TRANSIENT);
        write(target_, renew.get());
        report.deviceRenewed = true;
    }
}


// The categories every file starts with, where the damaged file's own did not come back.
void RecoveryCopier::restoreDefaultCategories() {
    const Statement insert = prepare(target_, "INSERT OR IGNORE INTO categories (id, name, color_hex, keywords_json, "
                                              "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)");
    const std::string now = QuilletIDs::utcNowISO(clock_.now());
    for (const auto& category : QuilletDatabase::defaultCategories()) {
        sqlite3_bind_text(insert.get(), 1, category.id, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 2, category.name, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 3, category.colorHex, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 4, category.keywordsJson, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 5, now.c_str(), -1, SQLITE_TRANSIENT);
        write(target_, insert.get());
    }
}

} // namespace quillet
