// The first sync after a recovery whose outbox took damage: the file cannot show which of its rows
// hold changes the Host PC lacks, and no clock can tell it (another device's may run ahead, this
// one's may have been set back). The Host PC's records are pulled first and set beside the rows;
// what differs is then sent only where the Host PC's version is the one this file last saw.
#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "json_values.h"
#include "quillet/item_patch.h"
#include "quillet/repository.h"
#include "sql_step_row.h"

namespace quillet {

using nlohmann::json;

namespace {

// The texts a user types into an item: what a copy kept beside another device's version holds.
const std::vector<std::string> itemTexts{"title", "raw_text", "body_md"};

json jsonOf(const SQLValue& value) {
    if (value.isInt()) return value.intValue();
    if (value.isDouble()) return value.doubleValue();
    if (value.isText()) return value.textValue();
    return nullptr;
}

// Columns that tell nothing of what a user changed: stamps and marks every write moves, the
// sequence, this computer's own path, and the bytes' state of a file, which the upload keeps.
bool compared(const std::string& table, const std::string& column) {
    if (column == "id" || column == "server_seq" || column == "local_cache_path" || column == "created_at" ||
        column == "updated_at" || column == "updated_by_device")
        return false;
    return table != "attachments" || (column != "sha256" && column != "size_bytes" && column != "minio_key");
}

// The Host PC's value differs from the row's. A column its record does not carry was never
// written there: every device holds the column's default, none, "" or 0.
bool differs(const json& host, const std::string& column, const SQLValue& local) {
    const auto found = host.find(column);
    if (found != host.end()) return SQLValue::from(*found) != local;
    return !local.isNull() && local != SQLValue("") && local != SQLValue(0);
}

// A waiting change's payload `path` through `function` (json_type or json_extract), none where
// the damage left the payload no JSON: the comparison then reads past it instead of failing.
std::string payloadAt(const std::string& function, const std::string& path, const std::string& entry = "o") {
    return "(CASE WHEN json_valid(" + entry + ".payload_json) THEN " + function + "(" + entry +
           ".payload_json, '" + path + "') END)";
}

} // namespace

bool QuilletRepository::awaitsRecheck() {
    return pullsAllAgain() &&
           db()->queryOne("SELECT 1 AS marked FROM sync_recheck WHERE id = 'mark' AND kind = 'mark'")
               .has_value();
}

bool QuilletRepository::pullsAllAgain() {
    // A recovery leaves the table only with the mark in it.
    return db()
        ->queryOne("SELECT 1 AS marked FROM sqlite_schema WHERE type = 'table' AND name = 'sync_recheck'")
        .has_value();
}

void QuilletRepository::endRecheck() {
    db()->execScript("DROP TABLE IF EXISTS sync_recheck; DROP TABLE IF EXISTS sync_recheck_copy");
}

void QuilletRepository::beginRecheck() {
    db()->execScript(
        "DROP TABLE IF EXISTS temp.sync_recheck_host; "
        "CREATE TEMP TABLE sync_recheck_host (tbl TEXT NOT NULL, id TEXT NOT NULL, seq INTEGER NOT NULL, "
        "record TEXT NOT NULL, PRIMARY KEY (tbl, id)) WITHOUT ROWID; "
        "DROP TABLE IF EXISTS temp.sync_recheck_removals; "
        "CREATE TEMP TABLE sync_recheck_removals (tbl TEXT NOT NULL, id TEXT NOT NULL, deleted_at NOT NULL, "
        "PRIMARY KEY (tbl, id, deleted_at)) WITHOUT ROWID");
}

void QuilletRepository::stageHostChanges(const std::vector<json>& changes) {
    // A log of writes carries only the columns each one wrote: the record is their sum, in order.
    std::vector<std::pair<std::int64_t, const json*>> ordered;
    for (const json& change : changes)
        ordered.emplace_back(jsonNumber(change, "server_seq").value_or(0), &change);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto& columns = syncTableColumns();
    db()->inTransaction([&] {
        for (const auto& [seq, change] : ordered) {
            const std::string table = jsonText(*change, "table_name");
            const auto record = change->find("record");
            if (!columns.contains(table) || record == change->end() || !record->is_object()) continue;
            const std::string id = jsonText(*record, "id");
            if (id.empty()) continue;
            json merged = json::object();
            if (const auto stored = db()->queryOne(
                    "SELECT record FROM temp.sync_recheck_host WHERE tbl = ? AND id = ?", {table, id}))
                merged = json::parse(stored->stringOrEmpty("record"), nullptr, false);
            if (!merged.is_object()) merged = json::object();
            for (const auto& [key, value] : record->items())
                merged[key] = value;
            db()->execute(
                "INSERT INTO temp.sync_recheck_host (tbl, id, seq, record) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (tbl, id) DO UPDATE SET seq = MAX(seq, excluded.seq), record = excluded.record",
                {table, id, seq, jsonString(merged)});
            // Each removal the Host PC took of the record, by its value: where a log of writes tells
            // of those a later write took back.
            if (const auto removal = record->find("deleted_at");
                removal != record->end() && !isNullOrMissing(&*removal))
                db()->execute("INSERT OR IGNORE INTO temp.sync_recheck_removals (tbl, id, deleted_at) VALUES (?, ?, ?)",
                              {table, id, SQLValue::from(*removal)});
        }
    });
}

std::int64_t QuilletRepository::finishRecheck() {
    std::vector<std::int64_t> dropped;
    const std::int64_t sent = db()->inTransaction([&] {
        // The changes this rewrites take new ids.
        db()->startOutboxIdsAfresh();
        std::optional<std::int64_t> lastPulled;
        bool lost = false;
        std::int64_t renewedUpTo = 0;
        const std::string device = db()->deviceId();
        std::set<std::string> ownDevices{device};
        if (const auto mark = db()->queryOne("SELECT detail FROM sync_recheck WHERE id = 'mark'")) {
            const json detail = json::parse(mark->stringOrEmpty("detail"), nullptr, false);
            lastPulled = jsonNumber(detail, "last_pulled_seq");
            lost = jsonNumber(detail, "lost").value_or(0) != 0;
            renewedUpTo = jsonNumber(detail, "renewed_up_to").value_or(0);
            if (const std::string marked = jsonText(detail, "device_id"); !marked.empty())
                ownDevices.insert(marked);
        }
        // Changes waiting now are the user's own patches: a record they name needs nothing kept beside it.
        const std::int64_t keptUpTo =
            db()->queryOne("SELECT COALESCE(MAX(id), 0) AS id FROM sync_outbox")->int_("id").value_or(0);
        std::set<std::int64_t> waitingBefore;
        for (const auto& row : db()->query("SELECT id FROM sync_outbox WHERE id <= ?", {keptUpTo}))
            waitingBefore.insert(row.intOrZero("id"));
        const std::string now = nowISO();
        db()->execScript("DROP TABLE IF EXISTS temp.sync_recheck_created; "
                         "CREATE TEMP TABLE sync_recheck_created (tbl TEXT NOT NULL, id TEXT NOT NULL, "
                         "PRIMARY KEY (tbl, id)) WITHOUT ROWID");
        std::int64_t sent = 0;
        std::vector<std::string> copies;
        const auto send = [&](const std::string& table, const std::string& id, json payload,
                              std::int64_t base) {
            // A creation names no removal it lacks, as one made here does: a later comparison
            // would take the live state the Host PC then holds for one a device brought back.
            if (const auto removed = payload.find("deleted_at");
                base == 0 && removed != payload.end() && removed->is_null())
                payload.erase(removed);
            enqueueOutbox(table, id, payload, base, now);
            if (base == 0)
                db()->execute("INSERT OR IGNORE INTO temp.sync_recheck_created (tbl, id) VALUES (?, ?)",
                              {table, id});
            ++sent;
        };
        // Waiting changes given out under an id the device no longer has, of records the Host PC
        // holds a later version of than the one each was made on: taken there already and written
        // over since, or never taken, the file cannot tell, and the Host PC would take one again
        // under the new id over what came after it. They go no further; text the row holds of them
        // is kept beside the Host PC's, as of any record another device wrote since.
        db()->execute(
            "DELETE FROM sync_outbox AS o WHERE o.id <= ?1 AND o.id <= ?2 AND EXISTS (SELECT 1 FROM "
            "temp.sync_recheck_host h WHERE h.tbl = o.table_name AND h.id = o.record_id AND h.seq > "
            "o.base_server_seq)",
            {renewedUpTo, keptUpTo});
        // Where the mark's details are lost, a row may hold what the recovery reset or gave its
        // default: nothing tells the user's values from those.
        if (!lost) dropChangesTakenBack(keptUpTo);

        // Each column's value in the last waiting change of the record that carries it: what the
        // Host PC holds of it once those changes go.
        // A creation of a record the Host PC holds goes no more (it reached it, its reply lost):
        // what it carries is no value that goes.
        const auto waitingValues = [&](const std::string& table, const std::string& id) {
            std::map<std::string, SQLValue> last;
            db()->forEachRow(
                "SELECT payload_json, base_server_seq FROM sync_outbox WHERE table_name = ? AND record_id = ? AND "
                "id <= ? ORDER BY id",
                {table, id, keptUpTo}, [&](const SQLStepRow& waiting) {
                    const json patch = json::parse(waiting.stringOrEmpty(0), nullptr, false);
                    if (!patch.is_object() || (waiting.int_(1).value_or(0) == 0 && namesCreation(table, patch)))
                        return;
                    for (const auto& [column, value] : patch.items())
                        last[column] = SQLValue::from(value);
                });
            return last;
        };

        // Whether the Host PC took the removal `removed` of the record, and a later write took it
        // back: a log of writes tells; whole records tell only the state they end in.
        const auto undoneThere = [&](const std::string& table, const std::string& id, const SQLValue& removed) {
            return db()
                ->queryOne("SELECT 1 AS found FROM temp.sync_recheck_removals WHERE tbl = ? AND id = ? AND "
                           "deleted_at = ?",
                           {table, id, removed})
                .has_value();
        };

        // Whether the Host PC holds the record once this sync's changes go: it does, the comparison
        // sends it, or a waiting change of it goes.
        const auto reaches = [&](const std::string& table, const std::string& id) {
            return db()
                ->queryOne(
                    "SELECT 1 AS found FROM temp.sync_recheck_host WHERE tbl = ?1 AND id = ?2 UNION ALL "
                    "SELECT 1 FROM temp.sync_recheck_created WHERE tbl = ?1 AND id = ?2 UNION ALL SELECT 1 "
                    "FROM sync_outbox WHERE table_name = ?1 AND record_id = ?2 AND id <= ?3 LIMIT 1",
                    {table, id, keptUpTo})
                .has_value();
        };
        const std::vector<std::pair<std::string, std::string>> parentColumns{
            {"item_id", "items"}, {"goal_id", "goals"}, {"person_id", "people"}};

        // Waiting changes of a record of `table` that neither this file nor the Host PC holds, nor
        // this sync sends as new (lost with the damage): they go only with the record's own
        // creation, and where its parents reach the Host PC too. Else they would leave there a
        // record no device can store, or one every device keeps waiting for a parent that never
        // comes. Parents are judged first, so that a child never counts on one dropped after it.
        const auto dropUnheld = [&](const std::string& table) {
            struct Unheld {
                std::vector<std::int64_t> entries;
                bool created = false;
                std::set<std::pair<std::string, std::string>> parents;
            };
            std::map<std::string, Unheld> unheld;
            db()->forEachRow(
                "SELECT o.id, o.record_id, o.payload_json, k.detail FROM sync_outbox o LEFT JOIN "
                "sync_recheck k "
                "ON k.id = 'set_aside/' || o.table_name || '/' || o.record_id WHERE o.id <= ?1 AND "
                "o.table_name = ?2 AND NOT EXISTS (SELECT 1 FROM temp.sync_recheck_host h WHERE h.tbl = ?2 "
                "AND "
                "h.id = o.record_id) AND NOT EXISTS (SELECT 1 FROM temp.sync_recheck_created c WHERE "
                "c.tbl = ?2 AND c.id = o.record_id) AND NOT EXISTS (SELECT 1 FROM " +
                    table + " r WHERE r.id = o.record_id) ORDER BY o.id",
                {keptUpTo, table}, [&](const SQLStepRow& row) {
                    Unheld& record = unheld[row.stringOrEmpty(1)];
                    record.entries.push_back(*row.int_(0));
                    for (const int at : {2, 3}) {
                        const json named = json::parse(row.stringOrEmpty(at), nullptr, false);
                        if (!named.is_object()) continue;
                        // A row set aside is no creation: had its parents reached, it went as new.
                        record.created = record.created || (at == 2 && namesCreation(table, named));
                        for (const auto& [column, parent] : parentColumns)
                            if (const std::string id = jsonText(named, column); !id.empty())
                                record.parents.emplace(parent, id);
                    }
                });
            for (const auto& [id, record] : unheld) {
                if (record.created &&
                    std::all_of(record.parents.begin(), record.parents.end(),
                                [&](const auto& parent) { return reaches(parent.first, parent.second); }))
                    continue;
                for (const std::int64_t entry : record.entries)
                    db()->execute("DELETE FROM sync_outbox WHERE id = ?", {entry});
            }
        };

        // One record this file holds (`local`, by `columns`) beside the Host PC's version of it.
        // `reset`: the values the recovery reset; `kept`: the version of it kept for a parent not
        // yet pulled; `covered`: a waiting change names it.
        // `owed`: the row's note of the columns it holds of changes made here that the Host PC did
        // not acknowledge, by outbox id; none where the row has no such note. `untrustedUpTo`: the
        // row may be an older copy, whose note names changes up to this id the Host PC took since.
        const auto compare = [&](const std::string& table, const std::vector<std::string>& columns,
                                 const std::vector<SQLValue>& local, std::int64_t hostSeq, const json& host,
                                 bool fromIndex, const json& reset, const json& kept, bool covered,
                                 const json& owed, std::int64_t untrustedUpTo) {
            const auto at = [&](const std::string& name) -> const SQLValue& {
                return local[static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                                      columns.begin())];
            };
            const std::string id = at("id").textValue();
            const bool live = at("deleted_at").isNull();
            const std::int64_t seenSeq = at("server_seq").isInt() ? at("server_seq").intValue() : 0;
            // What a waiting change sends as the row holds it goes once, as that change.
            const std::map<std::string, SQLValue> waiting =
                covered ? waitingValues(table, id) : std::map<std::string, SQLValue>{};
            const auto carried = [&](const std::string& column) {
                const auto found = waiting.find(column);
                return found != waiting.end() && found->second == at(column);
            };
            // A value the row holds of a change made here that the Host PC has not acknowledged. A
            // row without the note (made before it was kept) takes every value that differs for one.
            const bool noted = owed.is_object();
            const auto owes = [&](const std::string& column) {
                if (!noted) return true;
                const auto found = owed.find(column);
                const bool named = found != owed.end() && found->is_number_integer();
                // A removal an older copy holds goes as this device's, as before the note was kept:
                // one its note names, and one the copy took from the index of the items' states,
                // which does not tell who made it.
                if (untrustedUpTo > 0 && column == "deleted_at" && !live && (named || table == "items")) return true;
                // An older copy's note may name a change the Host PC acknowledged since, in a commit
                // the copy lacks: the Host PC then holds a version the copy never saw. One made
                // after the recovery that read the copy is the row's own.
                return named && (found->get<std::int64_t>() > untrustedUpTo || hostSeq <= seenSeq);
            };
            // A value the row lacks because it waits for a parent is none of this device's.
            const auto waitsForParent = [&](const std::string& column) {
                return kept.is_object() && kept.contains(column) &&
                       (at(column).isNull() || at(column) == SQLValue(""));
            };
            // A push sets no sequence here, so a version this device sent can be newer than the one
            // its file last pulled. Only items carry their writer, and a removal leaves it as it
            // was, so a removed one tells nothing.
            const auto wroteHere = [&](const json& record) {
                const auto writer = record.find("updated_by_device");
                const auto removed = record.find("deleted_at");
                return table == "items" && writer != record.end() && writer->is_string() &&
                       ownDevices.contains(writer->get<std::string>()) &&
                       (removed == record.end() || removed->is_null());
            };
            // Texts that differ from the Host PC's and that no waiting change carries as the row
            // holds them: a waiting patch goes, and keeps only what it names.
            const auto textDiffers = [&] {
                return std::any_of(itemTexts.begin(), itemTexts.end(), [&](const std::string& c) {
                    return !carried(c) && differs(host, c, at(c));
                });
            };
            // A removal made here of a record live there goes over nothing of another device's,
            // whoever wrote the live version, and no pull would bring the record back live here:
            // a record once removed and brought back tells nothing of it. Only where the Host PC
            // took this very removal and a later write took it back does that write stand. Only
            // items and people are ever brought back live.
            const bool comesBack = table == "items" || table == "people";
            const bool hostHoldsRemoved = [&] {
                const auto removed = host.find("deleted_at");
                return removed != host.end() && !isNullOrMissing(&*removed);
            }();
            const auto broughtBackAfter = [&] { return comesBack && undoneThere(table, id, at("deleted_at")); };
            const auto sendRemoval = [&] {
                if (live || hostHoldsRemoved || broughtBackAfter() || carried("deleted_at") || !owes("deleted_at"))
                    return;
                // Stamped, as every change is: a pull would stamp a change without one anew on
                // each device.
                send(table, id,
                     {{"id", id},
                      {"deleted_at", jsonOf(at("deleted_at"))},
                      {"updated_at", jsonOf(at("updated_at"))}},
                     hostSeq);
            };
            // A row that names no writer and never took a version from the Host PC came back from
            // the search index in an earlier recovery: its texts are this device's too.
            const bool ownText = table == "items" && live &&
                                 (at("updated_by_device").isText() &&
                                  (ownDevices.contains(at("updated_by_device").textValue()) ||
                                   ((lost || seenSeq == 0) && at("updated_by_device").textValue().empty())));

            json payload = json::object();
            if (lost) {
                // The mark that told which values the recovery reset and which items came back from
                // the search index is gone: no value goes as this device's change, and text this
                // device may have typed is kept beside the Host PC's rather than pulled over.
                if (ownText && textDiffers()) copies.push_back(id);
                sendRemoval();
                return;
            }
            if (fromIndex) {
                // Only its texts, and a removal the index knew of, are this device's: the rest is
                // the recovery's default.
                for (const std::string& column : itemTexts)
                    if (!carried(column) && differs(host, column, at(column)))
                        payload[column] = jsonOf(at(column));
                // The search index holds live items only: one the Host PC has removed was brought
                // back here.
                const auto hostRemoved = host.find("deleted_at");
                const bool removedThere = hostRemoved != host.end() && !hostRemoved->is_null();
                if (live == removedThere && !carried("deleted_at"))
                    payload["deleted_at"] = jsonOf(at("deleted_at"));
                if (payload.empty()) return;
                // Brought by the file's last pull, or earlier, or pushed from here: nobody else
                // wrote it since.
                if ((!lastPulled || hostSeq > *lastPulled) && !wroteHere(host)) {
                    if (live && textDiffers()) copies.push_back(id);
                    sendRemoval();
                    return;
                }
            } else if (hostSeq <= seenSeq || wroteHere(host)) {
                // The version this file last saw, or one this device pushed and never pulled back:
                // what differs is this device's change. A live row of a record nobody brings back,
                // that the Host PC holds removed, is none: an older copy, whose sequence the
                // acknowledgement of its removal raised; the pull from the start takes it.
                if (live && !comesBack && hostHoldsRemoved) return;
                // A restore names no writer either: a removal the Host PC took and another device
                // took back since is no change of the row's.
                // Only what the row owes: a value an acknowledgement told it went there, and one
                // it never took (an older copy, or one whose pull a recovery lost) is another
                // device's to keep. A note's day is its creation time, which only a change made
                // here moves.
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    const bool day = table == "items" && columns[c] == "created_at" && noted;
                    if ((!compared(table, columns[c]) && !day) || !owes(columns[c]) ||
                        (reset.is_object() && reset.contains(columns[c])) || waitsForParent(columns[c]) ||
                        carried(columns[c]) || (columns[c] == "deleted_at" && !live && broughtBackAfter()))
                        continue;
                    if (differs(host, columns[c], local[c])) payload[columns[c]] = jsonOf(local[c]);
                }
                if (payload.empty()) return;
            } else {
                // Another device wrote it since: its version stands. Text this device may have
                // typed on the older one is kept beside it.
                if (ownText && textDiffers()) copies.push_back(id);
                sendRemoval();
                return;
            }
            payload["id"] = id;
            if (std::find(columns.begin(), columns.end(), "updated_at") != columns.end())
                payload["updated_at"] = jsonOf(at("updated_at"));
            if (table == "items") payload["updated_by_device"] = device;
            send(table, id, payload, hostSeq);
        };

        for (const std::string& table : pullTableOrder()) {
            const std::vector<std::string>& columns = syncTableColumns().at(table);
            std::string select;
            // A value that damage left as bytes, as its text.
            for (const std::string& column : columns)
                select += "CASE WHEN typeof(r." + column + ") = 'blob' THEN CAST(r." + column +
                          " AS TEXT) ELSE r." + column + " END, ";
            // A category the Host PC lacks goes only with an item that names it, as a new file's
            // defaults do.
            const std::string named =
                table == "categories" ? "EXISTS (SELECT 1 FROM items i WHERE i.category_id = r.id)" : "1";
            db()->forEachRow(
                "SELECT " + select + "h.seq AS recheck_seq, h.record AS recheck_record, " + named +
                    " AS recheck_named, EXISTS (SELECT 1 FROM sync_recheck k WHERE k.id = 'index/' || ?1 || "
                    "'/' || r.id) "
                    "AS recheck_from_index, (SELECT k.detail FROM sync_recheck k WHERE k.id = 'reset/' || ?1 "
                    "|| '/' || r.id) "
                    "AS recheck_reset, EXISTS (SELECT 1 FROM sync_outbox o WHERE o.table_name = ?1 AND "
                    "o.record_id = r.id "
                    "AND o.id <= ?2) AS recheck_covered, (SELECT k.record_json FROM kept_changes k WHERE "
                    "k.table_name = ?1 AND k.record_id = r.id) AS recheck_kept, CASE WHEN "
                    "json_valid(r.local_changes_json) THEN r.local_changes_json END AS recheck_owed, (SELECT "
                    "COALESCE(CASE WHEN json_valid(k.detail) THEN json_extract(k.detail, '$.outbox_up_to') END, "
                    "9223372036854775807) FROM sync_recheck k WHERE k.id = 'untrusted/' || ?1 || '/' || r.id) AS "
                    "recheck_untrusted FROM " +
                    table +
                    " r LEFT JOIN temp.sync_recheck_host h ON h.tbl = ?1 AND h.id = r.id ORDER BY r.rowid",
                {table, keptUpTo}, [&](const SQLStepRow& row) {
                    std::vector<SQLValue> local;
                    for (std::size_t c = 0; c < columns.size(); ++c)
                        local.push_back(row.value(static_cast<int>(c)));
                    const SQLValue& idValue = local[static_cast<std::size_t>(
                        std::find(columns.begin(), columns.end(), "id") - columns.begin())];
                    const std::string id = idValue.isText() ? idValue.textValue() : "";
                    if (id.empty()) return;
                    const int base = static_cast<int>(columns.size());
                    const json reset = json::parse(row.stringOrEmpty(base + 4), nullptr, false);

                    if (!row.int_(base).has_value()) {
                        // The Host PC lacks it: a creation, with what the recovery reset as it was; a
                        // removed one too, since a later change of it may be waiting.
                        if (!row.bool_(base + 2)) return;
                        json payload = json::object();
                        for (std::size_t c = 0; c < columns.size(); ++c)
                            if (columns[c] != "server_seq" && columns[c] != "local_cache_path")
                                payload[columns[c]] = jsonOf(local[c]);
                        if (reset.is_object())
                            for (const auto& [column, value] : reset.items())
                                payload[column] = value;
                        // This device writes it there, whoever the row names (none, back from the
                        // search index): a later comparison then knows the version as its own.
                        if (table == "items") payload["updated_by_device"] = device;
                        send(table, id, payload, 0);
                        return;
                    }
                    const json host = json::parse(row.stringOrEmpty(base + 1), nullptr, false);
                    if (!host.is_object()) return;
                    const std::optional<std::string> owed = row.string(base + 7);
                    compare(table, columns, local, *row.int_(base), host, row.bool_(base + 3), reset,
                            json::parse(row.stringOrEmpty(base + 6), nullptr, false), row.bool_(base + 5),
                            owed ? json::parse(*owed, nullptr, false) : json(), row.int_(base + 8).value_or(0));
                });

            // Links removed here (with their goal or person) while they waited for their item: a
            // removal the Host PC's live version lacks is this device's, as no device brings a link
            // back live, and goes unless a waiting change carries it. The pull that brings the item
            // keeps the removal here, so it would otherwise stay on this device alone.
            if (table == "item_goals" || table == "item_people")
                db()->forEachRow(
                    "SELECT k.record_id, k.record_json, h.seq, h.record FROM kept_changes k JOIN "
                    "temp.sync_recheck_host h ON h.tbl = ?1 AND h.id = k.record_id WHERE k.table_name = ?1 AND "
                    "NOT EXISTS (SELECT 1 FROM " +
                        table + " r WHERE r.id = k.record_id) ORDER BY k.id",
                    {table}, [&](const SQLStepRow& row) {
                        const json kept = json::parse(row.stringOrEmpty(1), nullptr, false);
                        const json host = json::parse(row.stringOrEmpty(3), nullptr, false);
                        if (!kept.is_object() || !host.is_object()) return;
                        const std::string removed = jsonText(kept, "deleted_at");
                        if (removed.empty() ||
                            !isNullOrMissing(host.contains("deleted_at") ? &host["deleted_at"] : nullptr))
                            return;
                        const std::string id = row.stringOrEmpty(0);
                        const auto waiting = waitingValues(table, id);
                        if (const auto found = waiting.find("deleted_at");
                            found != waiting.end() && !found->second.isNull())
                            return;
                        const std::string stamp = jsonText(kept, "updated_at");
                        send(table, id,
                             {{"id", id}, {"deleted_at", removed}, {"updated_at", stamp.empty() ? removed : stamp}},
                             *row.int_(2));
                    });

            // Items removed here whose rows were lost: the removal goes where the Host PC holds the
            // item live, whoever wrote that version, as one whose row is still here does.
            if (table == "items")
                db()->forEachRow(
                    "SELECT k.record_id, k.detail, h.seq, h.record FROM sync_recheck k JOIN "
                    "temp.sync_recheck_host h "
                    "ON h.tbl = 'items' AND h.id = k.record_id WHERE k.kind = 'removed' AND "
                    "NOT "
                    "EXISTS (SELECT 1 FROM items i WHERE i.id = k.record_id) ORDER BY k.id",
                    {}, [&](const SQLStepRow& row) {
                        const json host = json::parse(row.stringOrEmpty(3), nullptr, false);
                        const json detail = json::parse(row.stringOrEmpty(1), nullptr, false);
                        const std::string removed = jsonText(detail, "deleted_at");
                        if (!host.is_object() || removed.empty() ||
                            !isNullOrMissing(host.contains("deleted_at") ? &host["deleted_at"] : nullptr) ||
                            undoneThere("items", row.stringOrEmpty(0), SQLValue(removed)))
                            return;
                        const std::string id = row.stringOrEmpty(0);
                        // A waiting removal goes as itself.
                        const auto waiting = waitingValues("items", id);
                        if (const auto found = waiting.find("deleted_at");
                            found != waiting.end() && !found->second.isNull())
                            return;
                        send("items", id,
                             {{"id", id},
                              {"deleted_at", removed},
                              {"updated_at", removed},
                              {"updated_by_device", device}},
                             *row.int_(2));
                    });

            // Rows the recovery set aside for a lost parent that the Host PC holds come back with the
            // pull: what this device changed of them goes first, as of any row, so that the loss of a
            // parent undoes nothing of it.
            db()->forEachRow(
                "SELECT k.detail, h.seq, h.record, EXISTS (SELECT 1 FROM sync_outbox o WHERE "
                "o.table_name = ?1 AND o.record_id = k.record_id AND o.id <= ?2) FROM sync_recheck k "
                "JOIN temp.sync_recheck_host h ON h.tbl = ?1 AND h.id = k.record_id "
                "WHERE k.kind = 'set_aside' AND k.tbl = ?1 ORDER BY k.id",
                {table, keptUpTo}, [&](const SQLStepRow& row) {
                    const json record = json::parse(row.stringOrEmpty(0), nullptr, false);
                    const json host = json::parse(row.stringOrEmpty(2), nullptr, false);
                    if (!record.is_object() || !host.is_object() || jsonText(record, "id").empty()) return;
                    std::vector<SQLValue> local;
                    for (const std::string& column : columns) {
                        const auto found = record.find(column);
                        local.push_back(found == record.end() ? SQLValue() : SQLValue::from(*found));
                    }
                    compare(table, columns, local, *row.int_(1), host, false, json(), json(), row.bool_(3), json(),
                            0);
                });

            // Rows the recovery set aside for a lost parent: back with the pull where the Host PC has
            // them, else sent where it holds their parents.
            db()->forEachRow(
                "SELECT k.record_id, k.detail FROM sync_recheck k WHERE k.kind = 'set_aside' AND k.tbl = ?1 "
                "AND NOT EXISTS "
                "(SELECT 1 FROM temp.sync_recheck_host h WHERE h.tbl = ?1 AND h.id = k.record_id) ORDER BY "
                "k.id",
                {table}, [&](const SQLStepRow& row) {
                    json record = json::parse(row.stringOrEmpty(1), nullptr, false);
                    if (!record.is_object() ||
                        !isNullOrMissing(record.contains("deleted_at") ? &record["deleted_at"] : nullptr))
                        return;
                    for (const auto& [column, parent] : parentColumns)
                        if (record.contains(column) && !reaches(parent, jsonText(record, column))) return;
                    record.erase("server_seq");
                    record.erase("local");
                    send(table, row.stringOrEmpty(0), record, 0);
                });
            dropUnheld(table);
        }

        // A file set aside with an edit not yet uploaded, whose record and item the Host PC holds:
        // both come back now, as the pull would bring them, and the file keeps its bytes and its
        // edit, which the upload of this sync then sends. Else the Host PC's record could name
        // bytes it never got, and this computer's would be left behind.
        db()->forEachRow(
            "SELECT k.record_id, k.detail, h.seq, h.record, i.seq, i.record FROM sync_recheck k JOIN "
            "temp.sync_recheck_host h ON h.tbl = 'attachments' AND h.id = k.record_id JOIN temp.sync_recheck_host i "
            "ON i.tbl = 'items' AND i.id = json_extract(h.record, '$.item_id') WHERE k.kind = 'set_aside' AND "
            "k.tbl = 'attachments' AND (CASE WHEN json_valid(k.detail) THEN json_extract(k.detail, "
            "'$.local.dirty_local') END) = 1 "
            "AND NOT EXISTS (SELECT 1 FROM attachments a WHERE a.id = k.record_id) ORDER BY k.id",
            {}, [&](const SQLStepRow& row) {
                const json detail = json::parse(row.stringOrEmpty(1), nullptr, false);
                const json attachment = json::parse(row.stringOrEmpty(3), nullptr, false);
                const json item = json::parse(row.stringOrEmpty(5), nullptr, false);
                if (!detail.is_object() || !attachment.is_object() || !item.is_object()) return;
                const std::string id = row.stringOrEmpty(0);
                // A removed file's edit is never uploaded, whichever side removed it.
                if (!isNullOrMissing(attachment.contains("deleted_at") ? &attachment["deleted_at"]
                                                                       : nullptr) ||
                    !isNullOrMissing(detail.contains("deleted_at") ? &detail["deleted_at"] : nullptr))
                    return;
                applyRemoteChanges({{{"table_name", "items"}, {"server_seq", *row.int_(4)}, {"record", item}},
                                    {{"table_name", "attachments"}, {"server_seq", *row.int_(2)}, {"record", attachment}}});
                const json& local = detail["local"];
                db()->execute("UPDATE attachments SET local_cache_path = ?, sha256 = ?, size_bytes = ?, dirty_local = 1, "
                              "synced_sha256 = ? WHERE id = ?",
                              {SQLValue::from(local.value("local_cache_path", json(""))),
                               SQLValue::from(detail.value("sha256", json(""))),
                               SQLValue::from(detail.value("size_bytes", json(0))),
                               SQLValue::from(local.value("synced_sha256", json(""))), id});
            });

        // A waiting creation of a record the Host PC holds reached it already, its reply lost: sent
        // again, under a device renewed since, it would go over what other devices wrote after it.
        // A creation names its parent, or its creation time; of an item, its kind too.
        db()->execute("DELETE FROM sync_outbox AS o WHERE o.id <= ?1 AND o.base_server_seq = 0 AND (CASE "
                      "WHEN o.table_name IN ('item_goals', 'item_people', 'subtasks') THEN " +
                          payloadAt("json_type", "$.item_id") + " IS NOT NULL ELSE " +
                          payloadAt("json_type", "$.created_at") + " IS NOT NULL AND (o.table_name != 'items' OR " +
                          payloadAt("json_type", "$.kind") +
                          " IS NOT NULL) END) AND EXISTS (SELECT 1 FROM temp.sync_recheck_host h WHERE "
                          "h.tbl = o.table_name AND h.id = o.record_id)",
                      {keptUpTo});

        // A waiting change that would change no value the Host PC holds, once the changes of its
        // record waiting before it go, reached it already, its reply lost (or another device wrote
        // the same): sent again under a device renewed since, it would be taken twice. One that
        // takes back an earlier waiting change still goes, or that one would stand there alone.
        std::vector<std::int64_t> arrived;
        std::map<std::pair<std::string, std::string>, json> reached;
        db()->forEachRow(
            "SELECT o.id, o.table_name, o.record_id, o.payload_json, h.record FROM sync_outbox o JOIN "
            "temp.sync_recheck_host h ON h.tbl = o.table_name AND h.id = o.record_id WHERE o.id <= ? "
            "ORDER BY o.id",
            {keptUpTo}, [&](const SQLStepRow& row) {
                const json patch = json::parse(row.stringOrEmpty(3), nullptr, false);
                if (!patch.is_object()) return;
                const auto key = std::make_pair(row.stringOrEmpty(1), row.stringOrEmpty(2));
                auto held = reached.find(key);
                if (held == reached.end())
                    held = reached.emplace(key, json::parse(row.stringOrEmpty(4), nullptr, false)).first;
                json& host = held->second;
                if (!host.is_object()) return;
                bool changes = false;
                for (const auto& [column, value] : patch.items())
                    if (column != "updated_at" && column != "updated_by_device" &&
                        differs(host, column, SQLValue::from(value))) {
                        changes = true;
                        host[column] = value;
                    }
                if (!changes) arrived.push_back(*row.int_(0));
            });
        for (const std::int64_t id : arrived)
            db()->execute("DELETE FROM sync_outbox WHERE id = ?", {id});

        // A waiting change of a record sent as new now, or naming one, was never pushed (its own
        // creation, or its parent's, came before it). Of a record sent whole, it is in what was
        // sent, and an older value of it would go over a newer one: it goes. Any other goes after
        // the creation, and every change of its record with it, in their order: a removal left
        // before a creation would be undone by it.
        const std::string created = "EXISTS (SELECT 1 FROM temp.sync_recheck_created c WHERE c.tbl = "
                                    "o.table_name AND c.id = o.record_id)";
        db()->execute(
            "DELETE FROM sync_outbox AS o WHERE o.id <= ?1 AND " + created +
                " AND NOT EXISTS (SELECT 1 FROM sync_recheck k WHERE k.id = 'index/' || o.table_name || "
                "'/' || o.record_id)",
            {keptUpTo});
        db()->execute(
            "CREATE TEMP TABLE sync_recheck_moved AS SELECT id, table_name, record_id FROM sync_outbox o "
            "WHERE o.id <= ?1 AND (" +
                created +
                " OR EXISTS (SELECT 1 FROM sync_outbox p JOIN temp.sync_recheck_created c ON c.id IN (" +
                payloadAt("json_extract", "$.item_id", "p") + ", " +
                payloadAt("json_extract", "$.goal_id", "p") + ", " +
                payloadAt("json_extract", "$.person_id", "p") + ", " +
                payloadAt("json_extract", "$.category_id", "p") +
                ") WHERE p.id <= ?1 AND p.table_name = o.table_name AND p.record_id = o.record_id))",
            {keptUpTo});
        const std::vector<std::pair<std::string, json>> texts = settleChangesOfIndexItems();
        db()->execute(
            "INSERT INTO sync_outbox (table_name, record_id, payload_json, base_server_seq, "
            "client_updated_at) SELECT table_name, record_id, payload_json, base_server_seq, "
            "client_updated_at FROM sync_outbox WHERE id IN (SELECT id FROM temp.sync_recheck_moved) "
            "ORDER BY id");
        db()->execute("DELETE FROM sync_outbox WHERE id IN (SELECT id FROM temp.sync_recheck_moved)");
        for (const auto& [id, payload] : texts)
            enqueueOutbox("items", id, payload, 0, now);

        for (const std::string& id : copies)
            if (const auto item = getItem(id)) {
                storeConflictCopy(*item);
                ++sent;
            }
        db()->execScript("DROP TABLE temp.sync_recheck_moved; DROP TABLE temp.sync_recheck_created; "
                         "DROP TABLE temp.sync_recheck_host; DROP TABLE temp.sync_recheck_removals; "
                         "DELETE FROM sync_recheck WHERE id != 'mark'; "
                         "UPDATE sync_recheck SET kind = 'pull' WHERE id = 'mark'");
        keepMarkCopy();
        for (const auto& row : db()->query("SELECT id FROM sync_outbox WHERE id <= ?", {keptUpTo}))
            waitingBefore.erase(row.intOrZero("id"));
        dropped.assign(waitingBefore.begin(), waitingBefore.end());
        return sent;
    });
    // Changes the comparison dropped unsent stay dropped in an older copy of the file put back
    // later, once this is on disk: the Host PC may take changes made after them from this sync on.
    if (!dropped.empty()) {
        db()->flushCommits();
        db()->keepOutboxIdsDropped(dropped);
    }
    return sent;
}

std::vector<std::pair<std::string, json>> QuilletRepository::settleChangesOfIndexItems() {
    // Items back from the search index that go as new, with waiting changes moved after them.
    std::vector<std::string> ids;
    for (const auto& row : db()->query(
             "SELECT DISTINCT m.record_id AS id FROM temp.sync_recheck_moved m WHERE m.table_name = 'items' "
             "AND EXISTS (SELECT 1 FROM temp.sync_recheck_created c WHERE c.tbl = 'items' AND "
             "c.id = m.record_id)"))
        ids.push_back(row.stringOrEmpty("id"));
    std::vector<std::pair<std::string, json>> texts;
    for (const std::string& id : ids) {
        const auto item = db()->queryOne("SELECT * FROM items WHERE id = ?", {id});
        if (!item) continue;
        std::vector<std::pair<std::int64_t, json>> changes;
        std::map<std::string, SQLValue> last;
        for (const auto& row :
             db()->query("SELECT o.id, o.payload_json FROM sync_outbox o JOIN temp.sync_recheck_moved m "
                         "ON m.id = o.id WHERE m.record_id = ? AND m.table_name = 'items' ORDER BY o.id",
                         {id})) {
            json patch = json::parse(row.stringOrEmpty("payload_json"), nullptr, false);
            if (!patch.is_object()) continue;
            for (const auto& [column, value] : patch.items())
                last[column] = SQLValue::from(value);
            changes.emplace_back(row.intOrZero("id"), std::move(patch));
        }
        // Where the last of them leaves a column as the creation sent it, the creation carries what
        // they come to, and the column goes from them all.
        std::set<std::string> carried;
        json newer = json::object();
        for (const auto& [column, value] : last) {
            if (isStamp(column)) continue;
            const SQLValue* held = item->values.find(column);
            if (held && *held == value)
                carried.insert(column);
            else if (held && std::find(itemTexts.begin(), itemTexts.end(), column) != itemTexts.end())
                newer[column] = jsonOf(*held);
        }
        // Of the others, a value a change sets where the creation (the row, with what the recovery
        // reset as it was), or a change before it, left that value already changes nothing there:
        // sent, it would go twice.
        json holds = json::object();
        if (const auto creation = db()->queryOne(
                "SELECT payload_json FROM sync_outbox WHERE table_name = 'items' AND record_id = ? AND "
                "base_server_seq = 0 AND id NOT IN (SELECT id FROM temp.sync_recheck_moved) ORDER BY id DESC",
                {id}))
            holds = json::parse(creation->stringOrEmpty("payload_json"), nullptr, false);
        if (!holds.is_object()) holds = json::object();
        for (auto& [outboxId, patch] : changes) {
            bool left = false;
            for (auto it = patch.begin(); it != patch.end();) {
                const bool stamped = isStamp(it.key());
                const auto held = holds.find(it.key());
                if (carried.contains(it.key()) ||
                    (!stamped && held != holds.end() && SQLValue::from(*held) == SQLValue::from(it.value()))) {
                    it = patch.erase(it);
                } else {
                    if (!stamped) holds[it.key()] = it.value();
                    left = left || !stamped;
                    ++it;
                }
            }
            if (!left) {
                db()->execute("DELETE FROM sync_outbox WHERE id = ?", {outboxId});
                db()->execute("DELETE FROM temp.sync_recheck_moved WHERE id = ?", {outboxId});
            } else {
                db()->execute("UPDATE sync_outbox SET payload_json = ? WHERE id = ?",
                              {jsonString(patch), outboxId});
            }
        }
        // The search index holds the item's texts as typed last: newer than what they carry.
        if (newer.empty()) continue;
        newer["id"] = id;
        newer["updated_at"] = item->stringOrEmpty("updated_at");
        texts.emplace_back(id, std::move(newer));
    }
    return texts;
}

void QuilletRepository::dropChangesTakenBack(std::int64_t keptUpTo) {
    // A row that holds another value of a column than the last waiting change of it, and took no
    // version from the Host PC after that change was made, was set by a later change of the user's
    // the damage took: the row holds what the user left, and the comparison sends it where it
    // differs from the Host PC's. Sent, the waiting values would go over it, a removal, a status
    // or a title taken back standing on every device. Not where the row may hold what is none of
    // the user's: a value the recovery reset, an item back from the search index, a row from a
    // page no tree reached (an older copy, maybe) but for a value set since, a file's record (its
    // bytes' state is the upload's). A creation stays whole: it is known by what it names.
    struct Waiting {
        std::int64_t id;
        std::int64_t base;
        json payload;
    };
    std::map<std::pair<std::string, std::string>, std::vector<Waiting>> records;
    db()->forEachRow(
        "SELECT o.id, o.table_name, o.record_id, o.payload_json, o.base_server_seq FROM sync_outbox o WHERE "
        "o.id <= ? AND o.table_name != 'attachments' AND EXISTS (SELECT 1 FROM temp.sync_recheck_host h WHERE "
        "h.tbl = o.table_name AND h.id = o.record_id) AND NOT EXISTS (SELECT 1 FROM sync_recheck k WHERE "
        "k.id = 'index/' || o.table_name || '/' || o.record_id) ORDER BY o.id",
        {keptUpTo}, [&](const SQLStepRow& row) {
            json payload = json::parse(row.stringOrEmpty(3), nullptr, false);
            if (!payload.is_object()) return;
            records[{row.stringOrEmpty(1), row.stringOrEmpty(2)}].push_back(
                {*row.int_(0), row.int_(4).value_or(0), std::move(payload)});
        });
    const auto& tables = syncTableColumns();
    for (auto& [record, entries] : records) {
        const auto& [table, id] = record;
        const auto columns = tables.find(table);
        if (columns == tables.end()) continue;
        std::string select;
        // A value that damage left as bytes, as its text.
        for (const std::string& column : columns->second)
            select += (select.empty() ? "" : ", ") + std::string("CASE WHEN typeof(") + column +
                      ") = 'blob' THEN CAST(" + column + " AS TEXT) ELSE " + column + " END AS " + column;
        select += ", CASE WHEN json_valid(local_changes_json) THEN local_changes_json END AS local_changes_json";
        const auto row = db()->queryOne("SELECT " + select + " FROM " + table + " WHERE id = ?", {id});
        if (!row) continue;
        json reset;
        if (const auto mark = db()->queryOne("SELECT detail FROM sync_recheck WHERE id = ?",
                                             {"reset/" + table + "/" + id}))
            reset = json::parse(mark->stringOrEmpty("detail"), nullptr, false);
        // A row read from a page no tree reached holds the user's value of a column only where a
        // change made after that recovery set it.
        std::int64_t untrustedUpTo = 0;
        if (const auto mark = db()->queryOne("SELECT detail FROM sync_recheck WHERE id = ?",
                                             {"untrusted/" + table + "/" + id})) {
            const json detail = json::parse(mark->stringOrEmpty("detail"), nullptr, false);
            untrustedUpTo = jsonNumber(detail, "outbox_up_to").value_or(std::numeric_limits<std::int64_t>::max());
        }
        const std::int64_t seen = row->intOrZero("server_seq");
        // The row's note of the change of each column it holds that the Host PC has not
        // acknowledged: a later one than the waiting change was the user's, whatever the row took
        // from the Host PC in between. Without the note, a row that took no version from the Host PC
        // after the waiting change was made holds the user's later value.
        const std::optional<std::string> noteText = row->string("local_changes_json");
        const json note = noteText ? json::parse(*noteText, nullptr, false) : json();
        const auto setLater = [&](const std::string& column, const Waiting& entry) {
            if (!note.is_object()) return seen <= entry.base;
            const auto found = note.find(column);
            return found != note.end() && found->is_number_integer() && found->get<std::int64_t>() > entry.id;
        };
        // Each column's last waiting change that carries it.
        std::map<std::string, const Waiting*> last;
        for (const Waiting& entry : entries)
            for (const auto& [column, value] : entry.payload.items())
                last[column] = &entry;
        std::set<std::string> takenBack;
        for (const auto& [column, entry] : last) {
            const SQLValue* held = row->values.find(column);
            if (isStamp(column) || !held || *held == SQLValue::from(entry->payload[column]) ||
                !setLater(column, *entry) || entry->id <= untrustedUpTo || (reset.is_object() && reset.contains(column)))
                continue;
            takenBack.insert(column);
        }
        if (takenBack.empty()) continue;
        for (Waiting& entry : entries) {
            if (entry.base == 0 && namesCreation(table, entry.payload)) continue;
            bool changed = false;
            bool left = false;
            for (auto it = entry.payload.begin(); it != entry.payload.end();) {
                if (takenBack.contains(it.key())) {
                    it = entry.payload.erase(it);
                    changed = true;
                } else {
                    left = left || !isStamp(it.key());
                    ++it;
                }
            }
            if (!changed) continue;
            if (left)
                db()->execute("UPDATE sync_outbox SET payload_json = ? WHERE id = ?",
                              {jsonString(entry.payload), entry.id});
            else
                db()->execute("DELETE FROM sync_outbox WHERE id = ?", {entry.id});
        }
    }
}

void QuilletRepository::keepMarkCopy() {
    if (!db()->queryOne(
            "SELECT 1 AS found FROM sqlite_schema WHERE type = 'table' AND name = 'sync_recheck_copy'"))
        return;
    db()->execScript(
        "DELETE FROM sync_recheck_copy; INSERT INTO sync_recheck_copy (id, tbl, record_id, kind, detail) "
        "SELECT id, tbl, record_id, kind, detail FROM sync_recheck");
}

std::string QuilletRepository::conflictCopyTitle(const std::string& title) {
    return title + " (conflict)";
}

Item QuilletRepository::storeConflictCopy(const Item& other) {
    std::vector<std::string> goalIds;
    for (const GoalSummary& goal : other.goals)
        goalIds.push_back(goal.id);
    std::vector<std::string> peopleIds;
    for (const ItemPersonLink& person : other.people)
        peopleIds.push_back(person.id);
    return db()->inTransaction([&] {
        Item made = createItem(conflictCopyTitle(other.title), other.rawText, other.kind, other.status,
                               other.priority, other.bodyMd, other.targetDate, other.targetTime, goalIds, {},
                               other.categoryName, {}, other.isPinned);
        if (peopleIds.empty()) return made;
        return updateItem(made.id, ItemPatch{.peopleIds = peopleIds}).value_or(made);
    });
}

} // namespace quillet
