/*
 * Checks how a patch to an item becomes an UPDATE statement and a JSON payload. The constructor
 * takes the patch, the stored completion time and the current time, and decides from them whether
 * completed_at is assigned; stamp then supplies the device. The first test reads the SQL text and
 * its last parameter, the second the completion decision through the payload.
 */
#include "item_update_statement.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// A field that is present but null, which assigns NULL; a field left out of the patch leaves its
// column alone.
const auto kNull = PatchField<std::string>::null();

TEST(ItemUpdateStatement, AssignsColumnsInTheirFixedOrder) {
    struct Case {
        ItemPatch patch;
        std::optional<std::string> storedCompletedAt;
        std::string sql;
    };
    const std::vector<Case> cases = {
        {ItemPatch{.title = "t", .bodyMd = "b", .status = ItemStatus::done}, std::nullopt,
         "UPDATE items SET title = ?, body_md = ?, status = ?, completed_at = ?, updated_at = ?, "
         "updated_by_device = ? WHERE id = ?"},
        {ItemPatch{.status = ItemStatus::done}, std::nullopt,
         "UPDATE items SET status = ?, completed_at = ?, updated_at = ?, updated_by_device = ? WHERE id = ?"},
        {ItemPatch{.status = ItemStatus::done}, "",
         "UPDATE items SET status = ?, updated_at = ?, updated_by_device = ? WHERE id = ?"},
        {ItemPatch{.kind = ItemKind::note,
                   .priority = ItemPriority::high,
                   .targetDate = "d",
                   .targetTime = kNull,
                   .isPinned = true,
                   .createdAt = "k",
                   .completedAt = "c"},
         std::nullopt,
         "UPDATE items SET kind = ?, priority = ?, target_date = ?, target_time = ?, is_pinned = ?, "
         "created_at = ?, completed_at = ?, updated_at = ?, updated_by_device = ? WHERE id = ?"},
    };
    for (const auto& c : cases) {
        ItemUpdateStatement update("i1", c.patch, c.storedCompletedAt, "NOW");
        // Must come before sql() is read: the device reaches the statement only through this call,
        // and the expected text includes its column.
        update.stamp("NOW", "dev");
        EXPECT_EQ(update.sql(), c.sql);
        // WHERE id = ? holds the last placeholder, so the id has to be bound last.
        EXPECT_EQ(update.parameters().back(), SQLValue("i1"));
    }
}

TEST(ItemUpdateStatement, CompletionStampDecisions) {
    struct Case {
        ItemPatch patch;
        std::optional<std::string> stored;
        // A nullptr in the table is a JSON null inside the optional, so completed_at is assigned
        // null, which differs from nullopt.
        std::optional<nlohmann::json> completedAt; // absent: no completed_at assignment
    };
    // Done stamps the current time only if nothing is stored, and an empty string counts as
    // stored. Any other status shown clears the stamp, even if there was none. A completedAt in
    // the patch, null included, wins over both rules.
    const std::vector<Case> cases = {
        {ItemPatch{.status = ItemStatus::done}, std::nullopt, "NOW"},
        {ItemPatch{.status = ItemStatus::done}, "2025-01-01T00:00:00.000Z", std::nullopt},
        {ItemPatch{.status = ItemStatus::done}, "", std::nullopt},
        {ItemPatch{.status = ItemStatus::todo}, "2025-01-01T00:00:00.000Z", nullptr},
        {ItemPatch{.status = ItemStatus::todo}, std::nullopt, nullptr},
        {ItemPatch{.status = ItemStatus::archived}, "2025-01-01T00:00:00.000Z", nullptr},
        {ItemPatch{.status = ItemStatus::done, .completedAt = kNull}, std::nullopt, nullptr},
        {ItemPatch{.status = ItemStatus::todo, .completedAt = "C"}, std::nullopt, "C"},
        {ItemPatch{.title = "t"}, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        ItemUpdateStatement update("i1", c.patch, c.stored, "NOW");
        const auto& payload = update.payload();
        if (c.completedAt) {
            // Has to stop the test here, since reading a missing key from a const JSON object is
            // undefined.
            ASSERT_TRUE(payload.contains("completed_at")) << i;
            EXPECT_EQ(payload["completed_at"], *c.completedAt) << i;
        } else {
            EXPECT_FALSE(payload.contains("completed_at")) << i;
        }
    }
}

} // namespace
} // namespace quillet
