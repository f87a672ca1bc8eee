#pragma once

// The UPDATE statement and outbox payload of one item patch: "column = ?" assignments in a fixed
// column order, their bound values, and the payload of exactly the columns written.

#include "quillet/item_patch.h"
#include "quillet/sql_value.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quillet {

class ItemUpdateStatement {
public:
    // `storedCompletedAt` is the item's current completion stamp; `now` the time of the update.
    ItemUpdateStatement(const std::string& id, const ItemPatch& patch,
                        const std::optional<std::string>& storedCompletedAt, const std::string& now);

    // True when the patch changes none of the item's own columns.
    bool empty() const { return assignments_.empty(); }
    // Adds the update stamp and the writing device; called only when something changes.
    void stamp(const std::string& now, const std::string& deviceId);

    std::string sql() const;
    // The assigned values followed by the id of the WHERE clause.
    std::vector<SQLValue> parameters() const;
    const nlohmann::json& payload() const { return payload_; }

private:
    void set(const std::string& column, SQLValue value, nlohmann::json payloadValue);

    std::string id_;
    std::vector<std::string> assignments_;
    std::vector<SQLValue> values_;
    nlohmann::json payload_;
};

} // namespace quillet
