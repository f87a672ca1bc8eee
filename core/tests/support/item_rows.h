#pragma once

// Item rows written straight into a test database, for list tests that need exact stamps, dates
// and statuses.

#include <optional>
#include <string>

#include "quillet/database.h"

namespace quillet::testing {

struct ItemRow {
    std::string id;
    std::string kind = "task";
    std::string title = "Item";
    std::string status = "todo";
    std::string priority = "normal";
    std::optional<std::string> targetDate{};
    bool pinned = false;
    std::optional<std::string> completedAt{};
    std::string createdAt = "2025-02-03T02:00:00.000Z";
    std::optional<std::string> updatedAt{}; // createdAt when absent
    std::string bodyMd{};
    std::string rawText{};
    std::optional<std::string> deletedAt{};
};

void insertItemRow(QuilletDatabase& db, const ItemRow& row);

// A goal row and a live link of `itemId` to it.
void insertGoalRow(QuilletDatabase& db, const std::string& goalId);
void linkItemToGoal(QuilletDatabase& db, const std::string& itemId, const std::string& goalId,
                    bool tombstoned = false);

} // namespace quillet::testing
