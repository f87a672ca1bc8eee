/*
 * Holds changes to links, subtasks, attachments and item categories in kept_changes while a row
 * they refer to is absent, and hands them on once it exists. keepChange checks an incoming change,
 * names its parent through waitedParent, folds in an earlier kept version with mergeKept and
 * stores the result with keepRecord. applyKeptChanges later selects the rows whose parent has
 * arrived, through keptInOrder, and passes them to applyInOrder. takeKept deletes the row it
 * returns, so its caller must store or apply the result or the change is gone.
 */
#include "quillet/repository.h"

#include "json_values.h"
#include "quillet/records.h"

#include <algorithm>
#include <unordered_map>

namespace quillet {

using nlohmann::json;

// Returns the first parent that does not exist, with missing set. When all exist it returns the
// first listed, so a link whose item is stored but whose goal is not yields the goals pair, and
// one with both stored yields the items pair. No value means the record waits for nothing.
std::optional<std::pair<std::string, std::string>>
QuilletRepository::waitedParent(const std::string& table, const json& record, bool& missing) {
    missing = false;
    std::vector<std::pair<std::string, std::string>> parents;
    if (table == "item_goals" || table == "item_people") {
        parents.emplace_back("items", parentId(table, record, "item_id"));
        if (table == "item_goals")
            parents.emplace_back("goals", parentId(table, record, "goal_id"));
        else
            parents.emplace_back("people", parentId(table, record, "person_id"));
    } else if (table == "subtasks" || table == "attachments") {
        parents.emplace_back("items", parentId(table, record, "item_id"));
    } else if (table == "items") {
        const std::string category = jsonText(record, "category_id");
        // An item without a category refers to no other row, so there is nothing to wait for.
        if (category.empty()) return std::nullopt;
        parents.emplace_back("categories", category);
    } else {
        return std::nullopt;
    }
    for (const auto& parent : parents) {
        if (!fkExists(parent.first, parent.second)) {
            missing = true;
            return parent;
        }
    }
    return parents.front();
}

// One row is kept per table and record id. A second call replaces the whole row whatever its
// server_seq, so an earlier version has to be merged in beforehand or its fields are lost.
void QuilletRepository::keepRecord(const std::string& table, const std::string& id, const json& record,
                                   std::int64_t seq, const std::string& parentTable, const std::string& parentId) {
    db()->execute(R"SQL(INSERT INTO kept_changes (table_name, record_id, server_seq, record_json, parent_table, parent_id)
VALUES (?, ?, ?, ?, ?, ?)
ON CONFLICT(table_name, record_id) DO UPDATE SET server_seq = excluded.server_seq,
    record_json = excluded.record_json, parent_table = excluded.parent_table, parent_id = excluded.parent_id)SQL",
                  {table, id, seq, jsonString(record), parentTable, parentId});
}

std::optional<std::pair<json, std::int64_t>> QuilletRepository::takeKept(const std::string& table,
                                                                        const std::string& id,
                                                                        std::optional<std::int64_t> upTo) {
    const auto row = db()->queryOne(
        "SELECT id, server_seq, record_json FROM kept_changes WHERE table_name = ? AND record_id = ?", {table, id});
    if (!row) return std::nullopt;
    const std::int64_t seq = row->int_("server_seq").value_or(0);
    // A kept version newer than upTo stays in the table and the caller gets nothing.
    if (upTo && seq > *upTo) return std::nullopt;
    db()->execute("DELETE FROM kept_changes WHERE id = ?", {row->int_("id").value_or(0)});
    json record = json::parse(row->stringOrEmpty("record_json"), nullptr, false);
    // Unreadable JSON becomes an empty object; its row has already been deleted, so it is not met
    // again.
    if (!record.is_object()) record = json::object();
    return std::pair{std::move(record), seq};
}

// Returns true only when the item's category was filled in. While the category is still absent the
// kept row stays for a later try.
bool QuilletRepository::applyKeptCategory(const std::string& itemId) {
    const auto kept = db()->queryOne(
        "SELECT record_json FROM kept_changes WHERE table_name = 'items' AND record_id = ?", {itemId});
    if (!kept) return false;
    const std::string category =
        jsonText(json::parse(kept->stringOrEmpty("record_json"), nullptr, false), "category_id");
    if (!fkExists("categories", category)) return false;
    // Taken before the item is checked, so the kept row also goes when the item turns out to have
    // a category.
    takeKept("items", itemId);
    // A newer version that named a category has taken the kept one already.
    if (!db()->queryOne("SELECT 1 FROM items WHERE id = ? AND category_id IS NULL", {itemId})) return false;
    db()->execute("UPDATE items SET category_id = ? WHERE id = ?", {category, itemId});
    return true;
}

// Merges field by field: the version with the higher seq wins, the incoming one wins a tie, and
// fields found in just one survive. Kept {a:1, b:2} at seq 5 with incoming {b:3} at seq 7 gives
// {a:1, b:3} at 7; with incoming seq 4, b stays 2 and seq becomes 5.
void QuilletRepository::mergeKept(const std::string& table, const std::string& id, json& record, std::int64_t& seq) {
    auto kept = takeKept(table, id);
    if (!kept) return;
    // Despite its name this holds the incoming version, which may have the lower seq.
    json newer = std::move(record);
    record = std::move(kept->first);
    // Links are never brought back: of a removed version and a live one, the removal stands, as it
    // does for a stored link.
    json removal = json::object();
    if (table == "item_goals" || table == "item_people")
        for (const json* version : {&record, &newer})
            if (const auto at = version->find("deleted_at"); at != version->end() && at->is_string() &&
                                                             !at->get_ref<const std::string&>().empty() &&
                                                             removal.empty()) {
                removal["deleted_at"] = *at;
                if (const auto stamp = version->find("updated_at"); stamp != version->end())
                    removal["updated_at"] = *stamp;
            }
    if (seq >= kept->second) {
        record.update(newer);
    } else {
        newer.update(record);
        record = std::move(newer);
    }
    // Needed when the winning version carries a null deleted_at, which would otherwise overwrite
    // the removal.
    if (!removal.empty() && isNullOrMissing(record.contains("deleted_at") ? &record["deleted_at"] : nullptr))
        record.update(removal);
    seq = std::max(seq, kept->second);
}

// Marks the kept links that point at one row as removed and queues each removal in the outbox. The
// rows stay kept, now carrying the removal.
void QuilletRepository::removeKeptLinks(const std::string& table, const std::string& column,
                                        const std::string& to, const std::string& now) {
    // json_extract raises an error on malformed JSON, hence the json_valid test.
    for (const SQLRow& row :
         db()->query("SELECT id, record_id, server_seq, record_json FROM kept_changes WHERE "
                     "table_name = ? AND json_valid(record_json) AND "
                     "json_extract(record_json, '$.' || ?) = ?",
                     {table, column, to})) {
        json record = json::parse(row.stringOrEmpty("record_json"), nullptr, false);
        // A link already removed keeps its first deletion time and is not queued again.
        if (!record.is_object() ||
            !isNullOrMissing(record.contains("deleted_at") ? &record["deleted_at"] : nullptr))
            continue;
        record["deleted_at"] = now;
        record["updated_at"] = now;
        db()->execute("UPDATE kept_changes SET record_json = ? WHERE id = ?",
                      {jsonString(record), row.intOrZero("id")});
        const std::string id = row.stringOrEmpty("record_id");
        enqueueOutbox(table, id, {{"id", id}, {"deleted_at", now}, {"updated_at", now}},
                      row.intOrZero("server_seq"), now);
    }
}

// Only attaches each row's table position and server_seq; the query itself sets no order. The
// filter text goes straight into the SQL and must use the alias k, with values passed in params.
std::vector<QuilletRepository::OrderedChange> QuilletRepository::keptInOrder(const std::string& whereSql,
                                                                             const std::vector<SQLValue>& params) {
    std::unordered_map<std::string, int> position;
    const auto& order = pullTableOrder();
    for (std::size_t i = 0; i < order.size(); ++i)
        position.emplace(order[i], static_cast<int>(i));
    std::vector<OrderedChange> out;
    for (const auto& row :
         db()->query("SELECT k.table_name, k.record_id, k.server_seq FROM kept_changes k WHERE " + whereSql, params)) {
        const std::string table = row.stringOrEmpty("table_name");
        auto it = position.find(table);
        // The null pointer means no change body is loaded, just its key. Tables outside the pull
        // order get 99.
        out.push_back({nullptr,
                       {table, row.stringOrEmpty("record_id")},
                       it == position.end() ? 99 : it->second,
                       row.int_("server_seq").value_or(0)});
    }
    return out;
}

// Returns false, storing nothing, for an unknown table, a record that is no object or has no id,
// or a change that names no parent.
bool QuilletRepository::keepChange(const json& change) {
    const std::string table = jsonText(change, "table_name");
    if (!syncTableColumns().contains(table)) return false;
    const auto found = change.find("record");
    if (found == change.end() || !found->is_object()) return false;
    json record = *found;
    const std::string id = jsonText(record, "id");
    if (id.empty()) return false;
    std::int64_t seq = jsonNumber(change, "server_seq").value_or(0);
    if (!record.contains("server_seq") && change.contains("server_seq")) record["server_seq"] = change["server_seq"];

    return db()->inTransaction([&] {
        // Of an item only the category link is kept, not its other fields.
        if (table == "items") record = {{"id", id}, {"category_id", jsonText(record, "category_id")}};
        bool missing = false;
        const auto parent = waitedParent(table, record, missing);
        // Must come before mergeKept, which deletes the earlier kept row.
        if (!parent || parent->second.empty()) return false;
        mergeKept(table, id, record, seq);
        keepRecord(table, id, record, seq, parent->first, parent->second);
        return true;
    });
}

std::int64_t QuilletRepository::applyKeptChanges() {
    return db()->inTransaction([&]() -> std::int64_t {
        if (!db()->queryOne("SELECT 1 FROM kept_changes LIMIT 1")) return 0;
        // Only the one recorded parent is tested, so a link that waited for its item is selected
        // even if its goal is still absent. A new parent table in waitedParent needs its own
        // branch here, or its rows are never selected.
        auto ready = keptInOrder("(k.parent_table = 'items' AND EXISTS (SELECT 1 FROM items WHERE id = k.parent_id))"
                                 " OR (k.parent_table = 'goals' AND EXISTS (SELECT 1 FROM goals WHERE id = k.parent_id))"
                                 " OR (k.parent_table = 'people' AND EXISTS (SELECT 1 FROM people WHERE id = k.parent_id))"
                                 " OR (k.parent_table = 'categories' AND "
                                 "EXISTS (SELECT 1 FROM categories WHERE id = k.parent_id))",
                                 {});
        if (ready.empty()) return 0;
        return applyInOrder(ready, true);
    });
}

// Counts ready and still waiting rows alike.
std::int64_t QuilletRepository::keptChangeCount() {
    const auto row = db()->queryOne("SELECT COUNT(*) AS c FROM kept_changes");
    return row ? row->int_("c").value_or(0) : 0;
}

} // namespace quillet
