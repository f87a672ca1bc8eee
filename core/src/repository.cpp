/*
 * Holds the table and column lists, JSON conversions and outbox writing that the repository's sync
 * code shares. Applying remote changes takes its order and its accepted columns from the two
 * static lists. In the other direction a local change is serialised into sync_outbox, and the
 * columns it sets are then noted in the row's local_changes_json under the new outbox id. Those
 * notes are what applying a remote record later checks before it overwrites a value. Time and
 * random bytes come from clock_.
 */
#include "quillet/repository.h"

#include <nlohmann/json.hpp>

#include "quillet/ids.h"

namespace quillet {

QuilletRepository::QuilletRepository(std::shared_ptr<QuilletDatabase> db, Clock clock)
    : db_(std::move(db)), clock_(std::move(clock)) {}

// An index in this list is a change's sort position in applyInOrder, so parents must stand before
// the rows that name them: categories before items, and goals, people and items before links,
// subtasks and attachments.
const std::vector<std::string>& QuilletRepository::pullTableOrder() {
    static const std::vector<std::string> order{"goals",      "people",      "categories", "items",
                                                "item_goals", "item_people", "subtasks",   "attachments"};
    return order;
}

// Works as an allow list: applyRemoteChange ignores a record's fields that are not named here, and
// puts these names into SQL unquoted, so each must be a real column of its table.
const std::map<std::string, std::vector<std::string>>& QuilletRepository::syncTableColumns() {
    static const std::map<std::string, std::vector<std::string>> columns{
        {"goals",
         {"id", "title", "description_md", "palette_idx", "color_hex", "keywords_json", "status",
          "sort_order", "created_at", "updated_at", "deleted_at", "server_seq"}},
        {"people",
         {"id", "name", "aliases_json", "note", "phone", "org", "apple_contact_id", "created_at",
          "updated_at", "deleted_at", "server_seq"}},
        {"categories",
         {"id", "name", "color_hex", "keywords_json", "created_at", "updated_at", "deleted_at",
          "server_seq"}},
        {"items",
         {"id", "kind", "title", "raw_text", "body_md", "status", "priority", "target_date", "target_time",
          "category_id", "is_pinned", "completed_at", "workspace_rel", "created_at", "updated_at",
          "deleted_at", "updated_by_device", "server_seq"}},
        {"item_goals", {"id", "item_id", "goal_id", "updated_at", "deleted_at", "server_seq"}},
        {"item_people", {"id", "item_id", "person_id", "role", "updated_at", "deleted_at", "server_seq"}},
        {"subtasks",
         {"id", "item_id", "title", "is_done", "sort_order", "updated_at", "deleted_at", "server_seq"}},
        {"attachments",
         {"id", "item_id", "file_name", "rel_path", "mime_type", "size_bytes", "sha256", "minio_key",
          "local_cache_path", "created_at", "updated_at", "deleted_at", "server_seq"}},
    };
    return columns;
}

std::string QuilletRepository::nowISO() const {
    return QuilletIDs::utcNowISO(clock_.now());
}

std::string QuilletRepository::newId() const {
    return QuilletIDs::uuidv7(clock_.now(), clock_.randomBytes);
}

std::shared_ptr<const icu::TimeZone> QuilletRepository::timeZone() const {
    return clock_.timeZone();
}

std::string QuilletRepository::jsonString(const nlohmann::json& value) {
    // A payload that is neither object nor array, such as null or a number, becomes an empty
    // object.
    if (!value.is_object() && !value.is_array()) return "{}";
    // A text with invalid UTF-8 would otherwise make the whole payload unserialisable and the
    // server would receive an empty change.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string QuilletRepository::jsonString(const std::vector<std::string>& texts) {
    return jsonString(nlohmann::json(texts));
}

// Null, malformed or non-array text gives an empty list. Elements that are not strings are kept as
// their JSON text, so ["a",1] gives "a" and "1".
std::vector<std::string> QuilletRepository::decodeStringArray(const std::optional<std::string>& text) {
    if (!text) return {};
    const auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return {};
    std::vector<std::string> texts;
    texts.reserve(parsed.size());
    for (const auto& element : parsed) {
        texts.push_back(element.is_string()
                            ? element.get<std::string>()
                            : element.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return texts;
}

// Runs two statements without opening a transaction, so only the caller's can undo the insert if
// the update fails. For a record with no stored row yet, the update matches nothing and only the
// outbox entry remains.
void QuilletRepository::enqueueOutbox(const std::string& tableName, const std::string& recordId,
                                      const nlohmann::json& payload, std::int64_t baseServerSeq,
                                      const std::string& now) {
    db_->startOutboxIdsAfresh();
    db_->execute(
        R"SQL(INSERT INTO sync_outbox (table_name, record_id, payload_json, base_server_seq, client_updated_at)
VALUES (?, ?, ?, ?, ?))SQL",
        {tableName, recordId, jsonString(payload), baseServerSeq, now});
    // The row holds values of this device's own until the Host PC acknowledges them, each noted
    // with the change that set it last: a comparison after a recovery sends those, and no value
    // the row took from the Host PC or an acknowledgement named. A creation needs no note: a
    // record the Host PC lacks goes whole.
    if (!payload.is_object() || (baseServerSeq == 0 && namesCreation(tableName, payload)) ||
        !syncTableColumns().contains(tableName))
        return;
    nlohmann::json columns = nlohmann::json::array();
    // A tombstone with id, deleted_at and updated_at leaves just deleted_at to note.
    for (const auto& [column, value] : payload.items())
        if (!isStamp(column)) columns.push_back(column);
    if (columns.empty()) return;
    // The table name reaches SQL only once it matched a synced table.
    db_->execute("UPDATE " + tableName +
                     " SET local_changes_json = json_patch(CASE WHEN json_valid(local_changes_json) THEN "
                     "local_changes_json ELSE '{}' END, (SELECT json_group_object(value, last_insert_rowid()) FROM "
                     "json_each(?1))) WHERE id = ?2",
                 {columns.dump(), recordId});
}

bool QuilletRepository::isStamp(const std::string& column) {
    return column == "id" || column == "updated_at" || column == "updated_by_device";
}

// The payload must be an object. Links and subtasks have no created_at column, so a non-null
// item_id marks their creation; an item needs kind beside created_at.
bool QuilletRepository::namesCreation(const std::string& table, const nlohmann::json& payload) {
    const auto named = [&](const char* column) {
        const auto found = payload.find(column);
        return found != payload.end() && !found->is_null();
    };
    if (table == "item_goals" || table == "item_people" || table == "subtasks") return named("item_id");
    return named("created_at") && (table != "items" || payload.contains("kind"));
}

} // namespace quillet
