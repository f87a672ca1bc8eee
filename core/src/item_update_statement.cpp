/*
 * Turns an item patch into a parameterised UPDATE and a matching JSON payload. The constructor
 * queues an assignment for each field present in the patch, stamp() appends the bookkeeping
 * columns, and sql() and parameters() then render the result. Each write goes through set(), which
 * keeps column text, bound value and payload entry in step.
 */
#include "item_update_statement.h"

namespace quillet {
namespace {

SQLValue textOrNull(const std::optional<std::string>& value) {
    return value ? SQLValue(*value) : SQLValue::null();
}

nlohmann::json jsonOrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

ItemUpdateStatement::ItemUpdateStatement(const std::string& id, const ItemPatch& patch,
                                         const std::optional<std::string>& storedCompletedAt,
                                         const std::string& now)
    : id_(id), payload_({{"id", id}}) {
    // One string serves as both the bound value and the payload value.
    auto setText = [&](const std::string& column, const std::string& value) { set(column, value, value); };
    if (patch.kind) setText("kind", rawValue(*patch.kind));
    if (patch.title) setText("title", *patch.title);
    if (patch.bodyMd) setText("body_md", *patch.bodyMd);
    if (patch.status) setText("status", rawValue(*patch.status));
    if (patch.priority) setText("priority", rawValue(*patch.priority));
    // Three cases: an absent field leaves the column alone, a present field without a value writes
    // NULL and JSON null, and a present text is written as is.
    if (patch.targetDate.isPresent()) {
        set("target_date", textOrNull(patch.targetDate.value()), jsonOrNull(patch.targetDate.value()));
    }
    if (patch.targetTime.isPresent()) {
        set("target_time", textOrNull(patch.targetTime.value()), jsonOrNull(patch.targetTime.value()));
    }
    if (patch.isPinned) {
        // The flag is written as the integer 1 or 0 in both the column and the payload.
        const std::int64_t pinned = *patch.isPinned ? 1 : 0;
        set("is_pinned", SQLValue::int_(pinned), pinned);
    }
    if (patch.createdAt) setText("created_at", *patch.createdAt);

    // An explicit completion stamp wins; otherwise the stamp follows the status, and a done item
    // that already has one keeps it.
    if (patch.completedAt.isPresent()) {
        set("completed_at", textOrNull(patch.completedAt.value()), jsonOrNull(patch.completedAt.value()));
    } else if (patch.status && *patch.status != ItemStatus::done) {
        set("completed_at", SQLValue::null(), nullptr);
    } else if (patch.status && !storedCompletedAt) {
        // The status is done here, since the branch above took the others.
        setText("completed_at", now);
    }
}

void ItemUpdateStatement::stamp(const std::string& now, const std::string& deviceId) {
    set("updated_at", now, now);
    set("updated_by_device", deviceId, deviceId);
}

// Without assignments the SET list would be empty and the SQL invalid, so check empty() first. A
// title-only patch gives "UPDATE items SET title = ? WHERE id = ?".
std::string ItemUpdateStatement::sql() const {
    std::string sql = "UPDATE items SET ";
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += assignments_[i];
    }
    return sql + " WHERE id = ?";
}

std::vector<SQLValue> ItemUpdateStatement::parameters() const {
    std::vector<SQLValue> params = values_;
    params.emplace_back(id_);
    return params;
}

// The column name goes into the SQL unquoted, so it must be a fixed identifier. Set each column
// once: a repeat adds a second assignment but overwrites the payload entry.
void ItemUpdateStatement::set(const std::string& column, SQLValue value, nlohmann::json payloadValue) {
    assignments_.push_back(column + " = ?");
    values_.push_back(std::move(value));
    payload_[column] = std::move(payloadValue);
}

} // namespace quillet
