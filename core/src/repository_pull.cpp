// Applying records pulled from the Host PC (and merged records of push conflicts).

#include <algorithm>
#include <unordered_map>

#include "quillet/json_values.h"
#include "quillet/repository.h"

namespace quillet {

using nlohmann::json;

// Null, absent and "" count alike as no value; 0 and false do not.
bool QuilletRepository::isNullOrMissing(const json* value) {
    return value == nullptr || value->is_null() ||
           (value->is_string() && value->get_ref<const std::string&>().empty());
}

// Tombstoned rows count as existing, since deleted_at is not looked at. The table name is joined
// into the SQL text, so pass a fixed name, never one taken from a record.
bool QuilletRepository::fkExists(const std::string& table, const std::string& id) {
    if (id.empty()) return false;
    return db_->queryOne("SELECT 1 FROM " + table + " WHERE id = ?", {SQLValue::text(id)}).has_value();
}

// Upserts the records in one transaction and returns how many were written. Records of unknown
// tables, without an id or without a required parent are skipped and not counted. Nothing is
// queued in the outbox here.
std::int64_t QuilletRepository::applyRemoteChanges(const std::vector<json>& changes) {
    if (changes.empty()) return 0;

    std::unordered_map<std::string, int> position;
    const auto& order = pullTableOrder();
    for (std::size_t i = 0; i < order.size(); ++i)
        position.emplace(order[i], static_cast<int>(i));
    // Sorts by table first and sequence second, so (0, 7) goes before (1, 3). The parent checks
    // below rely on it: a link finds an item of the same batch only when the item's table was
    // applied earlier. Unknown tables get 99, a missing sequence 0.
    auto sortKey = [&position](const json& change) {
        const auto it = position.find(jsonText(change, "table_name"));
        return std::pair{it == position.end() ? 99 : it->second,
                         jsonNumber(change, "server_seq").value_or(0)};
    };
    std::vector<const json*> sorted;
    sorted.reserve(changes.size());
    for (const auto& change : changes)
        sorted.push_back(&change);
    // Stable, so changes with equal table and sequence keep the order they arrived in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const json* a, const json* b) { return sortKey(*a) < sortKey(*b); });

    const auto& tableColumns = syncTableColumns();
    return db_->inTransaction([&] {
        std::int64_t applied = 0;
        for (const json* change : sorted) {
            const std::string table = jsonText(*change, "table_name");
            // Table and column names become part of the SQL text below, so they are taken from
            // this map and a table it lacks is passed over.
            const auto columns = tableColumns.find(table);
            if (columns == tableColumns.end()) continue;
            const auto& cols = columns->second;
            const auto recordIt = change->find("record");
            if (recordIt == change->end() || !recordIt->is_object()) continue;
            // A copy, because the steps below fill in and override values while the caller's
            // changes stay as they are.
            json record = *recordIt;
            const std::string id = jsonText(record, "id");
            if (id.empty()) continue;
            // The sequence may stand beside the record instead of in it; one inside the record
            // wins.
            if (!record.contains("server_seq") && change->contains("server_seq"))
                record["server_seq"] = (*change)["server_seq"];

            auto field = [&record](const char* key) -> const json* {
                const auto it = record.find(key);
                return it == record.end() ? nullptr : &*it;
            };
            auto textOrNow = [&](const char* key) {
                const json* value = field(key);
                return value && value->is_string() ? value->get<std::string>() : nowISO();
            };

            if (table == "items") {
                const std::string category = jsonText(record, "category_id");
                // An unknown category costs the item its category, not its place: the item is
                // still stored.
                if (!category.empty() && !fkExists("categories", category)) record["category_id"] = nullptr;
            } else if (table == "item_goals" || table == "item_people") {
                const bool goals = table == "item_goals";
                const char* otherKey = goals ? "goal_id" : "person_id";
                const std::string itemId = jsonText(record, "item_id");
                const std::string otherId = jsonText(record, otherKey);
                // A link needs both ends stored, though either may be tombstoned.
                if (!fkExists("items", itemId) || !fkExists(goals ? "goals" : "people", otherId)) continue;
                // An incoming removal leaves other links of the pair alone.
                if (isNullOrMissing(field("deleted_at"))) {
                    // One live link per pair: the incoming live link replaces any other.
                    const std::string ts = textOrNow("updated_at");
                    // With link A stored for a pair and live link B arriving, A is tombstoned here
                    // and B is written below. `id != ?` spares the incoming link's own row when it
                    // is already stored.
                    db_->execute(goals ? R"SQL(UPDATE item_goals
SET deleted_at = COALESCE(deleted_at, ?), updated_at = ?
WHERE item_id = ? AND goal_id = ? AND id != ? AND deleted_at IS NULL)SQL"
                                       : R"SQL(UPDATE item_people
SET deleted_at = COALESCE(deleted_at, ?), updated_at = ?
WHERE item_id = ? AND person_id = ? AND id != ? AND deleted_at IS NULL)SQL",
                                 {SQLValue::text(ts), SQLValue::text(ts), SQLValue::text(itemId),
                                  SQLValue::text(otherId), SQLValue::text(id)});
                }
            } else if (table == "subtasks" || table == "attachments") {
                if (!fkExists("items", jsonText(record, "item_id"))) continue;
            }

            std::vector<std::string> present;
            // Only columns the record carries are written. A partial record therefore leaves the
            // other columns of a stored row as they were, and keys unknown to this table are
            // ignored.
            for (const auto& column : cols)
                if (record.contains(column)) present.push_back(column);
            auto ensurePresent = [&present](const std::string& column) {
                if (std::find(present.begin(), present.end(), column) == present.end())
                    present.push_back(column);
            };

            if (table == "attachments") {
                // The local copy and its unsent changes belong to this device.
                const auto local = db_->queryOne(
                    "SELECT local_cache_path, sha256, size_bytes, dirty_local FROM attachments WHERE id = ?",
                    {SQLValue::text(id)});
                // Whatever path the record names, the one stored here is kept, as it points at a
                // file on this computer.
                if (local) {
                    record["local_cache_path"] = local->stringOrEmpty("local_cache_path");
                    // An unsent local edit keeps its own hash and size, or the row would describe
                    // other bytes than the local file's. They need no ensurePresent: a column left
                    // out keeps its stored value anyway.
                    if (local->bool_("dirty_local")) {
                        record["sha256"] = local->stringOrEmpty("sha256");
                        record["size_bytes"] = local->int_("size_bytes").value_or(0);
                    }
                } else {
                    // A new attachment has no local copy yet, so a path from another device is
                    // blanked.
                    record["local_cache_path"] = "";
                }
                ensurePresent("local_cache_path");
            }

            const std::string now = nowISO();
            const bool hasCreatedAt = std::find(cols.begin(), cols.end(), "created_at") != cols.end();
            const bool hasUpdatedAt = std::find(cols.begin(), cols.end(), "updated_at") != cols.end();
            // Falls back to the record's updated_at, then to the current time, so an insert has a
            // creation time.
            if (hasCreatedAt && isNullOrMissing(field("created_at"))) {
                const json* updated = field("updated_at");
                record["created_at"] = updated && updated->is_string() ? updated->get<std::string>() : now;
                ensurePresent("created_at");
            }
            if (hasUpdatedAt && isNullOrMissing(field("updated_at"))) {
                record["updated_at"] = now;
                ensurePresent("updated_at");
            }

            std::string names, placeholders, updates;
            std::vector<SQLValue> params;
            const bool itemsCreatedAt = table == "items" && !isNullOrMissing(field("created_at"));
            // Names, placeholders and parameters grow in step. For id, name and updated_at the
            // lists become "id, name, updated_at" and "?, ?, ?", while the updates are "name =
            // excluded.name, updated_at = excluded.updated_at".
            for (const auto& column : present) {
                if (!names.empty()) {
                    names += ", ";
                    placeholders += ", ";
                }
                names += column;
                placeholders += "?";
                params.push_back(SQLValue::from(record[column]));
                // The id is the conflict key and is never reassigned. Outside items, a stored row
                // also keeps its created_at; the incoming one serves for an insert alone.
                if (column == "id" || (column == "created_at" && !itemsCreatedAt)) continue;
                if (!updates.empty()) updates += ", ";
                updates += column + " = excluded." + column;
            }
            // An upsert rather than a replace: replacing would delete the old row and lose the
            // columns the record does not name.
            db_->execute("INSERT INTO " + table + " (" + names + ")\nVALUES (" + placeholders +
                             ")\nON CONFLICT(id) DO UPDATE SET " + updates,
                         params);
            // Counts records written, even where the values were the same as before.
            ++applied;
        }
        return applied;
    });
}

} // namespace quillet
