/*
 * Builds the INSERT statements that put items, goals and their links into a test database.
 */
#include "support/item_rows.h"

#include <vector>

namespace quillet::testing {

namespace {

SQLValue orNull(const std::optional<std::string>& text) {
    return text ? SQLValue(*text) : SQLValue();
}

} // namespace

// The 13 values must follow the order of the column list. An absent updatedAt becomes createdAt,
// while the other optional fields go through orNull.
void insertItemRow(QuilletDatabase& db, const ItemRow& row) {
    db.execute(R"SQL(INSERT INTO items (id, kind, title, raw_text, body_md, status, priority, target_date,
    is_pinned, completed_at, created_at, updated_at, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))SQL",
               {row.id, row.kind, row.title, row.rawText, row.bodyMd, row.status, row.priority,
                orNull(row.targetDate), row.pinned ? 1 : 0, orNull(row.completedAt), row.createdAt,
                row.updatedAt.value_or(row.createdAt), orNull(row.deletedAt)});
}

// The id serves as the title too, and both stamps are the plain text 't'.
void insertGoalRow(QuilletDatabase& db, const std::string& goalId) {
    db.execute("INSERT INTO goals (id, title, created_at, updated_at) VALUES (?, ?, 't', 't')",
               {goalId, goalId});
}

void linkItemToGoal(QuilletDatabase& db, const std::string& itemId, const std::string& goalId,
                    bool tombstoned) {
    // The "/dead" ending gives a tombstoned link its own id, so it can stand beside a live link of
    // the same pair.
    db.execute(
        "INSERT INTO item_goals (id, item_id, goal_id, updated_at, deleted_at) VALUES (?, ?, ?, 't', ?)",
        {itemId + "/" + goalId + (tombstoned ? "/dead" : ""), itemId, goalId,
         tombstoned ? SQLValue("t") : SQLValue()});
}

} // namespace quillet::testing
