#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "quillet/records.h"
#include "quillet/repository.h"
#include "support/item_rows.h"
#include "support/repository_fixture.h"

namespace quillet {
namespace {

using ::testing::IsEmpty;
using testing::ItemRow;

// The limited search must list exactly the first rows of the whole search after the kind filter
// the drawer used to apply in memory: same items, same order, same links.
class RepositorySearchItems : public testing::RepositoryFixture {
protected:
    RepositorySearchItems() {
        testing::insertGoalRow(*db, "g1");
        insertItems(0, 60);
    }

    // Items `from` to `to` - 1, every sixth from the fourth archived, i59 deleted.
    void insertItems(int from, int to) {
        const std::vector<std::string> statuses{"todo", "waiting", "done", "archived", "todo", "todo"};
        const std::vector<std::string> priorities{"normal", "urgent", "high", "normal", "normal"};
        const std::vector<std::string> kinds{"task", "note", "task", "task", "note", "task", "task"};
        for (int i = from; i < to; ++i) {
            ItemRow row;
            row.id = "i" + std::to_string(i);
            row.kind = kinds[std::size_t(i) % kinds.size()];
            row.title = "Rapat anggaran " + std::to_string(i) + (i % 9 == 4 ? " kwitansi" : "");
            row.status = statuses[std::size_t(i) % statuses.size()];
            row.priority = priorities[std::size_t(i) % priorities.size()];
            row.pinned = i % 11 == 3;
            // Long runs of equal stamps: the order among them must not change with the limit.
            row.createdAt = "2025-02-0" + std::to_string(1 + i % 60 / 20) + "T02:00:00.000Z";
            if (i == 59) row.deletedAt = "t";
            testing::insertItemRow(*db, row);
            if (i % 5 == 0) testing::linkItemToGoal(*db, row.id, "g1");
        }
    }

    static std::vector<std::string> ids(const std::vector<Item>& items) {
        std::vector<std::string> out;
        for (const Item& item : items) out.push_back(item.id);
        return out;
    }

    std::vector<Item> expected(const std::string& query, const std::optional<ItemKind>& kind, std::size_t limit) {
        std::vector<Item> all = repo.queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, query, true);
        if (kind) std::erase_if(all, [&](const Item& item) { return item.kind != *kind; });
        if (all.size() > limit) all.resize(limit);
        return all;
    }
};

TEST_F(RepositorySearchItems, ListsTheFirstRowsOfTheWholeSearchInItsOrder) {
    struct Case {
        std::string query;
        std::optional<ItemKind> kind;
        std::size_t limit;
        std::size_t rows;
    };
    // 60 items, every sixth from the fourth archived and the last deleted: 49 are found.
    const std::vector<Case> cases{
        {"rapat", std::nullopt, 50, 49},
        {"rapat", std::nullopt, 20, 20},
        {"rapat", std::nullopt, 1, 1},
        {"rapat", ItemKind::task, 1000, 35},
        {"rapat", ItemKind::note, 1000, 14},
        {"rapat", ItemKind::note, 5, 5},
        {"kwit", std::nullopt, 50, 7},
        {"kwit", ItemKind::note, 1, 1},
        {"RAPAT  anggar", ItemKind::task, 14, 14},
        // Nothing left to search for: every item that is not archived.
        {"**", std::nullopt, 30, 30},
        {"zzz", std::nullopt, 50, 0},
        {"rapat", std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query + " " + (c.kind ? std::string(rawValue(*c.kind)) : "-") + " " +
                     std::to_string(c.limit));
        const std::vector<Item> want = expected(c.query, c.kind, c.limit);
        const std::vector<Item> got = repo.searchItems(c.query, c.kind, c.limit);
        EXPECT_EQ(got.size(), c.rows);
        ASSERT_EQ(ids(got), ids(want));
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "row " << i;
    }
}

TEST_F(RepositorySearchItems, ItemsAreReadWithTheirLinks) {
    // i10 is a task with a goal.
    const std::vector<Item> tasks = repo.searchItems("rapat 10", ItemKind::task, 5);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].kind, ItemKind::task);
    ASSERT_EQ(tasks[0].goals.size(), 1u);
    EXPECT_EQ(tasks[0].goals[0].id, "g1");
    EXPECT_THAT(repo.searchItems("rapat 10", ItemKind::note, 5), IsEmpty());
}

} // namespace
} // namespace quillet
