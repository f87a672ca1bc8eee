#include "quillet/repository.h"

#include "json_values.h"
#include "quillet/records.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace quillet {
namespace {

using nlohmann::json;

const json* member(const json& object, const std::string& key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

bool QuilletRepository::isNullOrMissing(const nlohmann::json* value) {
    return value == nullptr || value->is_null() ||
           (value->is_string() && value->get_ref<const std::string&>().empty());
}

bool QuilletRepository::fkExists(const std::string& table, const std::string& id) {
    if (id.empty()) return false;
    return db()->queryOne("SELECT 1 FROM " + table + " WHERE id = ?", {id}).has_value();
}

std::int64_t QuilletRepository::applyRemoteChanges(const std::vector<nlohmann::json>& changes) {
    if (changes.empty()) return 0;

    std::unordered_map<std::string, int> position;
    const auto& order = pullTableOrder();
    for (std::size_t i = 0; i < order.size(); ++i)
        position.emplace(order[i], static_cast<int>(i));

    std::vector<OrderedChange> pending;
    pending.reserve(changes.size());
    json parentIds = json::array();
    for (const auto& change : changes) {
        const std::string table = jsonText(change, "table_name");
        auto it = position.find(table);
        pending.push_back(
            {&change, {}, it == position.end() ? 99 : it->second, jsonNumber(change, "server_seq").value_or(0)});
        if (table == "items" || table == "goals" || table == "people" || table == "categories")
            if (const json* record = member(change, "record"); record && record->is_object())
                parentIds.push_back(jsonText(*record, "id"));
    }

    return db()->inTransaction([&] {
        // Changes kept for a parent this call brings take their turn among its own.
        const bool keptAny = db()->queryOne("SELECT 1 FROM kept_changes LIMIT 1").has_value();
        if (keptAny && !parentIds.empty()) {
            auto kept = keptInOrder("k.parent_id IN (SELECT value FROM json_each(?))", {parentIds.dump()});
            pending.insert(pending.end(), kept.begin(), kept.end());
        }
        return applyInOrder(pending, keptAny);
    });
}

std::int64_t QuilletRepository::applyInOrder(std::vector<OrderedChange>& pending, bool keptAny) {
    applyOutboxBound_ = db()->outboxCounter() + 1;
    std::stable_sort(pending.begin(), pending.end(), [](const OrderedChange& a, const OrderedChange& b) {
        return a.position != b.position ? a.position < b.position : a.seq < b.seq;
    });

    // The last tombstone of each link in the page: a page that replays a link's creation and
    // then its removal must not let the replayed live state push another link aside.
    std::map<std::pair<std::string, std::string>, const OrderedChange*> linkEnds;
    for (const auto& p : pending) {
        if (!p.change) continue;
        const std::string table = jsonText(*p.change, "table_name");
        const json* record = member(*p.change, "record");
        if ((table != "item_goals" && table != "item_people") || !record || !record->is_object() ||
            isNullOrMissing(member(*record, "deleted_at")))
            continue;
        linkEnds[{table, jsonText(*record, "id")}] = &p;
    }

    std::int64_t applied = 0;
    for (const auto& p : pending) {
        // Each record under its own savepoint: one record the database rejects is skipped
        // instead of rolling back the page and blocking every later pull.
        db()->execScript("SAVEPOINT apply_remote_change;");
        json keptChange;
        const json* change = p.change;
        try {
            if (!change) {
                const auto& [table, id] = p.kept;
                if (table == "items") {
                    if (applyKeptCategory(id)) ++applied;
                    db()->execScript("RELEASE apply_remote_change;");
                    continue;
                }
                // Taken by a change of the same record before its turn came.
                const auto row = db()->queryOne(
                    "SELECT server_seq, record_json FROM kept_changes WHERE table_name = ? AND record_id = ?",
                    {table, id});
                if (!row) {
                    db()->execScript("RELEASE apply_remote_change;");
                    continue;
                }
                keptChange = {{"table_name", table},
                              {"server_seq", row->int_("server_seq").value_or(0)},
                              {"record", json::parse(row->stringOrEmpty("record_json"), nullptr, false)}};
                change = &keptChange;
            }
            const json* laterEnd = nullptr;
            if (const json* record = member(*change, "record"); record && record->is_object()) {
                auto end = linkEnds.find({jsonText(*change, "table_name"), jsonText(*record, "id")});
                if (end != linkEnds.end() && end->second->seq > p.seq)
                    laterEnd = member(*end->second->change, "record");
            }
            if (applyRemoteChange(*change, laterEnd, keptAny)) ++applied;
            db()->execScript("RELEASE apply_remote_change;");
        } catch (const QuilletDatabaseError& error) {
            db()->execScript("ROLLBACK TO apply_remote_change; RELEASE apply_remote_change;");
            const json* record = change ? member(*change, "record") : nullptr;
            if (logSink_)
                logSink_("[Quillet sync apply error] skipped " +
                         (change ? jsonText(*change, "table_name") : p.kept.first) + " " +
                         (record ? jsonText(*record, "id") : p.kept.second) + ": " + error.what());
        }
    }
    return applied;
}

std::string QuilletRepository::parentId(const std::string& table, const nlohmann::json& record,
                                        const std::string& column) {
    if (record.contains(column)) return jsonText(record, column);
    // A record that leaves the parent out (a bare tombstone of a link) keeps the stored row's.
    const auto stored = db()->queryOne("SELECT " + column + " FROM " + table + " WHERE id = ?",
                                       {jsonText(record, "id")});
    return stored ? stored->stringOrEmpty(column) : std::string();
}

void QuilletRepository::settleLinkPair(const std::string& table, nlohmann::json& record,
                                       const std::string& itemId, const std::string& otherId) {
    const bool goals = table == "item_goals";
    const std::string id = jsonText(record, "id");
    const auto local =
        db()->queryOne("SELECT id, server_seq, updated_at FROM " + table + " WHERE item_id = ? AND " +
                           (goals ? "goal_id" : "person_id") + " = ? AND id != ? AND deleted_at IS NULL",
                       {itemId, otherId, id});
    if (!local) return;
    // Two devices linked the same pair at once, and the Host PC keeps both links live. Every
    // device keeps the link with the greater id and sends the other's tombstone, stamped with the
    // kept link's time, so all of them, and the Host PC, end with the same one live link.
    const std::string localId = local->stringOrEmpty("id");
    const std::string now = nowISO();
    if (localId > id) {
        const std::string ts = local->stringOrEmpty("updated_at");
        record["deleted_at"] = ts;
        record["updated_at"] = ts;
        enqueueOutbox(table, id, {{"id", id}, {"deleted_at", ts}, {"updated_at", ts}},
                      jsonNumber(record, "server_seq").value_or(0), now);
        return;
    }
    const json* updatedAt = member(record, "updated_at");
    const std::string ts = updatedAt && updatedAt->is_string() ? updatedAt->get<std::string>() : now;
    db()->execute("UPDATE " + table + " SET deleted_at = ?, updated_at = ? WHERE id = ?", {ts, ts, localId});
    enqueueOutbox(table, localId, {{"id", localId}, {"deleted_at", ts}, {"updated_at", ts}},
                  local->int_("server_seq").value_or(0), now);
}

bool QuilletRepository::applyRemoteChange(const nlohmann::json& change, const nlohmann::json* laterLinkEnd,
                                          bool& keptAny) {
    const std::string table = jsonText(change, "table_name");
    const auto& allColumns = syncTableColumns();
    auto columnsIt = allColumns.find(table);
    if (columnsIt == allColumns.end()) return false;
    const std::vector<std::string>& cols = columnsIt->second;

    const json* incoming = member(change, "record");
    if (!incoming || !incoming->is_object()) return false;
    json record = *incoming;
    const std::string id = jsonText(record, "id");
    if (id.empty()) return false;

    if (!record.contains("server_seq")) {
        if (const json* seq = member(change, "server_seq")) record["server_seq"] = *seq;
    }

    std::int64_t seq = jsonNumber(change, "server_seq").value_or(0);
    const bool child = table != "items" && table != "goals" && table != "people" && table != "categories";
    if (child && keptAny) {
        // A version kept for its parent and this one make the record between them, column by
        // column, the higher sequence winning.
        mergeKept(table, id, record, seq);
    }
    if (child) {
        bool missing = false;
        const auto parent = waitedParent(table, record, missing);
        if (parent && missing) {
            // Nothing tells which parent a bare tombstone of a row never stored belongs to.
            if (!parent->second.empty()) {
                keepRecord(table, id, record, seq, parent->first, parent->second);
                keptAny = true;
            }
            return false;
        }
    }

    if (table == "items") {
        const json* category = member(record, "category_id");
        // This version names the category: one an older version kept waiting is given up.
        if (category && keptAny) takeKept(table, id, seq);
        // An empty text names no category: store it as none, like an unknown one. A category not
        // pulled yet is kept and set once it is.
        if (category && category->is_string() &&
            (category->get_ref<const std::string&>().empty() ||
             !fkExists("categories", category->get_ref<const std::string&>()))) {
            if (const std::string& wanted = category->get_ref<const std::string&>(); !wanted.empty()) {
                keepRecord(table, id, {{"id", id}, {"category_id", wanted}}, seq, "categories", wanted);
                keptAny = true;
            }
            record["category_id"] = nullptr;
        }
    } else if (table == "item_goals" || table == "item_people") {
        const bool goals = table == "item_goals";
        const std::string itemId = parentId(table, record, "item_id");
        const std::string otherId = parentId(table, record, goals ? "goal_id" : "person_id");
        bool live = isNullOrMissing(member(record, "deleted_at"));
        if (live && laterLinkEnd) {
            for (const char* col : {"deleted_at", "updated_at"})
                if (const json* value = member(*laterLinkEnd, col)) record[col] = *value;
            live = false;
        }
        // Links are never brought back: a live state of a link stored as removed is an old one,
        // and the row keeps its removal.
        if (live) {
            const auto stored =
                db()->queryOne("SELECT deleted_at, updated_at FROM " + table + " WHERE id = ?", {id});
            if (stored && !stored->stringOrEmpty("deleted_at").empty()) {
                record["deleted_at"] = stored->stringOrEmpty("deleted_at");
                record["updated_at"] = stored->stringOrEmpty("updated_at");
                live = false;
            }
        }
        if (live) settleLinkPair(table, record, itemId, otherId);
    }

    std::vector<std::string> present;
    for (const auto& col : cols)
        if (record.contains(col)) present.push_back(col);

    // The Host PC's hash and size as this record names them, kept apart from the local file's own
    // while an edit waits for its upload: removing the file then gives the edit up and takes them.
    std::optional<SQLValue> hostSha256, hostSizeBytes;
    if (table == "attachments") {
        if (const json* sha = member(record, "sha256"); sha && sha->is_string()) hostSha256 = SQLValue::from(*sha);
        if (const json* size = member(record, "size_bytes"); size && size->is_number_integer())
            hostSizeBytes = SQLValue::from(*size);
        auto local = db()->queryOne("SELECT local_cache_path, sha256, size_bytes, dirty_local, deleted_at, "
                                    "host_sha256, host_size_bytes FROM attachments WHERE id = ?",
                                    {id});
        if (local) {
            record["local_cache_path"] = local->stringOrEmpty("local_cache_path");
            // A removed file's edit is never uploaded: its hash and size then follow the Host PC's
            // record, or the two would differ for good. The removal took the Host PC's hash back,
            // so an edit it gave up stays given up while a pull from the beginning passes over
            // the record's live versions again.
            const bool removed =
                !local->stringOrEmpty("deleted_at").empty() || !isNullOrMissing(member(record, "deleted_at"));
            const bool givenUp = !local->stringOrEmpty("host_sha256").empty() &&
                                 local->stringOrEmpty("host_sha256") == local->stringOrEmpty("sha256");
            if (local->int_("dirty_local").value_or(0) != 0 && !removed && !givenUp) {
                record["sha256"] = local->stringOrEmpty("sha256");
                record["size_bytes"] = local->int_("size_bytes").value_or(0);
            } else if (local->int_("dirty_local").value_or(0) != 0 && removed) {
                // A removal that names no bytes (a log of writes brings only what it wrote) gives
                // the edit up all the same: the record takes what the Host PC last named.
                if (!record.contains("sha256") && !local->stringOrEmpty("host_sha256").empty()) {
                    record["sha256"] = local->stringOrEmpty("host_sha256");
                    if (!contains(present, "sha256")) present.push_back("sha256");
                }
                if (const auto size = local->int_("host_size_bytes"); !record.contains("size_bytes") && size) {
                    record["size_bytes"] = *size;
                    if (!contains(present, "size_bytes")) present.push_back("size_bytes");
                }
            }
        } else {
            record["local_cache_path"] = "";
        }
        if (!contains(present, "local_cache_path")) present.push_back("local_cache_path");
    }

    // Decided before defaults are filled in: a record without a creation time must not replace
    // the stored one with its update time or the current time.
    const bool overwriteCreatedAt = table == "items" && !isNullOrMissing(member(record, "created_at"));

    const std::string now = nowISO();
    if (contains(cols, "created_at") && isNullOrMissing(member(record, "created_at"))) {
        const json* updatedAt = member(record, "updated_at");
        record["created_at"] = updatedAt && updatedAt->is_string() ? *updatedAt : json(now);
        if (!contains(present, "created_at")) present.push_back("created_at");
    }
    if (contains(cols, "updated_at") && isNullOrMissing(member(record, "updated_at"))) {
        record["updated_at"] = now;
        if (!contains(present, "updated_at")) present.push_back("updated_at");
    }

    // A stored row takes the record's columns by an UPDATE: an upsert would first check the
    // NOT NULL columns a partial record leaves out (a bare tombstone of an item) and fail.
    if (const auto stored = db()->queryOne("SELECT local_changes_json FROM " + table + " WHERE id = ?", {id})) {
        std::string assignments;
        std::vector<SQLValue> params;
        params.reserve(present.size() + 1);
        for (const auto& col : present) {
            if (col == "id" || (col == "created_at" && !overwriteCreatedAt)) continue;
            if (!assignments.empty()) assignments += ", ";
            assignments += col + " = ?";
            params.push_back(SQLValue::from(record[col]));
        }
        if (const auto owed = owedOver(table, id, stored->string("local_changes_json"), record, present, overwriteCreatedAt)) {
            if (!assignments.empty()) assignments += ", ";
            assignments += "local_changes_json = ?";
            params.emplace_back(*owed);
        }
        if (!assignments.empty()) {
            params.emplace_back(id);
            db()->execute("UPDATE " + table + " SET " + assignments + " WHERE id = ?", params);
        }
        keepHostFileState(id, hostSha256, hostSizeBytes);
        return true;
    }

    std::string columnList, placeholders, updates;
    std::vector<SQLValue> params;
    params.reserve(present.size());
    for (const auto& col : present) {
        if (!columnList.empty()) {
            columnList += ", ";
            placeholders += ", ";
        }
        columnList += col;
        placeholders += "?";
        params.push_back(SQLValue::from(record[col]));
        if (col == "id" || (col == "created_at" && !overwriteCreatedAt)) continue;
        if (!updates.empty()) updates += ", ";
        updates += col + " = excluded." + col;
    }
    db()->execute("INSERT INTO " + table + " (" + columnList + ")\nVALUES (" + placeholders +
                      ")\nON CONFLICT(id) DO UPDATE SET " + updates,
                  params);
    keepHostFileState(id, hostSha256, hostSizeBytes);
    return true;
}

std::optional<std::string> QuilletRepository::owedOver(const std::string& table, const std::string& id,
                                                      const std::optional<std::string>& owedText, const json& record,
                                                      const std::vector<std::string>& written, bool createdAtWritten) {
    if (!owedText) return std::nullopt;
    json owed = json::parse(*owedText, nullptr, false);
    if (!owed.is_object() || owed.empty()) return std::nullopt;
    // The columns this write gives another value than the row holds, of those the row owes by a
    // change made before this apply began (one made during it, a link taken off as a pair is
    // settled, is the row's own still).
    std::vector<std::string> candidates;
    for (const auto& [column, outboxId] : owed.items())
        if (outboxId.is_number_integer() && outboxId.get<std::int64_t>() < applyOutboxBound_ &&
            contains(written, column) && column != "id" && (column != "created_at" || createdAtWritten))
            candidates.push_back(column);
    if (candidates.empty()) return std::nullopt;
    std::string select;
    for (const auto& column : candidates)
        select += (select.empty() ? "" : ", ") + column;
    const auto held = db()->queryOne("SELECT " + select + " FROM " + table + " WHERE id = ?", {id});
    if (!held) return std::nullopt;
    bool dropped = false;
    for (const auto& column : candidates) {
        const SQLValue* now = held->values.find(column);
        if (now && *now == SQLValue::from(record[column])) continue;
        owed.erase(column);
        dropped = true;
    }
    if (!dropped) return std::nullopt;
    return owed.dump();
}

void QuilletRepository::keepHostFileState(const std::string& attachmentId, const std::optional<SQLValue>& sha256,
                                          const std::optional<SQLValue>& sizeBytes) {
    if (sha256)
        db()->execute("UPDATE attachments SET host_sha256 = ? WHERE id = ?", {*sha256, attachmentId});
    if (sizeBytes)
        db()->execute("UPDATE attachments SET host_size_bytes = ? WHERE id = ?", {*sizeBytes, attachmentId});
}

} // namespace quillet
