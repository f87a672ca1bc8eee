// A damaged file's waiting changes on their way to the Host PC: after the recovery and a sync of
// each device, this computer, the Host PC and a second device hold every change either device made,
// however much of the outbox the damage took.
#include "quillet/database_recovery.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quillet/database.h"
#include "quillet/repository.h"
#include "quillet/sync_client.h"
#include "support/damaged_pages.h"
#include "support/fake_host_pc.h"
#include "support/recovery_files.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

using testing::damageFirstPage;
using testing::damageLeavesOf;
using testing::damagePagesOf;
using testing::leafPagesOf;
using testing::recoverOrStop;
using testing::TempDir;

constexpr Instant start = 1767225600.0;
constexpr Instant hour = 3600.0;

// One computer: its file, its repository and a clock the test moves on.
struct Device {
    Device(const std::string& path, const std::shared_ptr<Instant>& now) {
        clock.now = [now] { return *now; };
        clock.timeZone = Clock::fixed(start, "Asia/Jakarta").timeZone;
        db = std::make_shared<QuilletDatabase>(path, clock);
        repo = std::make_unique<QuilletRepository>(db, clock);
    }
    SyncResult sync(const FakeHostPc& host, const TempDir& dir) {
        return QuilletSyncClient(*repo, host.baseURL(), "", dir / ("cache-" + db->deviceId())).syncOnce();
    }
    std::string titleOf(const std::string& table, const std::string& id) {
        const auto row = db->queryOne("SELECT * FROM " + table + " WHERE id = ?", {id});
        if (!row) return "(none)";
        if (!row->stringOrEmpty("deleted_at").empty()) return "(removed)";
        return row->stringOrEmpty(table == "people" ? "name" : "title");
    }
    bool linked(const std::string& table, const std::string& item, const std::string& other) {
        const std::string column = table == "item_goals" ? "goal_id" : "person_id";
        return db->queryOne("SELECT 1 FROM " + table + " WHERE item_id = ? AND " + column + " = ? AND deleted_at IS NULL",
                            {item, other})
            .has_value();
    }

    Clock clock;
    std::shared_ptr<QuilletDatabase> db;
    std::unique_ptr<QuilletRepository> repo;
};

std::string hostTitleOf(const FakeHostPc& host, const std::string& table, const std::string& id) {
    const auto record = host.record(table, id);
    if (!record) return "(none)";
    if (record->contains("deleted_at") && !(*record)["deleted_at"].is_null()) return "(removed)";
    return (*record).value(table == "people" ? "name" : "title", "");
}

bool hostLinked(const FakeHostPc& host, const std::string& table, const std::string& item, const std::string& other) {
    const std::string column = table == "item_goals" ? "goal_id" : "person_id";
    for (const auto& record : host.records(table))
        if (record.value("item_id", "") == item && record.value(column, "") == other &&
            (!record.contains("deleted_at") || record["deleted_at"].is_null()))
            return true;
    return false;
}

TEST(RecoveryThenSync, EveryChangeReachesTheHostPcAndTheOtherDevice) {
    const struct {
        const char* name;
        std::function<bool(const std::string&)> damage;
    } cases[] = {
        {"every page of the outbox", [](const std::string& path) { return damagePagesOf(path, "sync_outbox") > 2; }},
        {"the first leaf of the outbox", [](const std::string& path) { return damageLeavesOf(path, "sync_outbox", {0}) > 0; }},
        {"a middle leaf of the outbox", [](const std::string& path) { return damageLeavesOf(path, "sync_outbox", {1}) > 0; }},
        {"the last leaf of the outbox", [](const std::string& path) { return damageLeavesOf(path, "sync_outbox", {-1}) > 0; }},
        // Every page then counts as possibly a freed one's, the outbox's rows too.
        {"page 1 whole and a leaf of the items",
         [](const std::string& path) { return damageLeavesOf(path, "items", {1}) > 0 && damageFirstPage(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FakeHostPc host;
        const auto now = std::make_shared<Instant>(start);
        const std::string path = (dir / "this.db").string();
        auto here = std::make_unique<Device>(path, now);
        Device other((dir / "other.db").string(), now);

        // Made here and synced to both.
        const std::string budget = here->repo->createGoal("Anggaran", {}, std::nullopt, "").id;
        const std::string budi = here->repo->createPerson("Budi", "", "", {}, "", "").id;
        std::vector<std::string> items;
        for (int i = 0; i < 30; ++i)
            items.push_back(here->repo
                                ->createItem(i == 5 ? "Plan v1" : "Rapat " + std::to_string(i), "Rapat", ItemKind::task,
                                             ItemStatus::todo, ItemPriority::normal, std::string(300, 'x'), std::nullopt,
                                             std::nullopt, i % 4 == 0 ? std::vector<std::string>{budget}
                                                                      : std::vector<std::string>{})
                                .id);
        ASSERT_TRUE(here->sync(host, dir).ok);
        *now += 2 * hour;
        ASSERT_TRUE(other.sync(host, dir).ok);
        // The other device changes one of them and syncs.
        *now += hour;
        ItemPatch retitle;
        retitle.title = "Diubah di sana";
        ASSERT_TRUE(other.repo->updateItem(items[3], retitle));
        ASSERT_TRUE(other.sync(host, dir).ok);

        // This one changes, makes and removes things, and does not sync before its file is damaged.
        *now += hour;
        ItemPatch planned;
        planned.title = "Plan v2";
        ASSERT_TRUE(here->repo->updateItem(items[5], planned));
        ASSERT_TRUE(here->repo->setItemDate(items[7], "2026-02-01"));
        std::vector<std::string> made;
        for (int i = 0; i < 8; ++i)
            made.push_back(here->repo
                               ->createItem("Baru " + std::to_string(i), "Baru", ItemKind::note, ItemStatus::todo,
                                            ItemPriority::high, std::string(1200, 'b'))
                               .id);
        for (int i = 10; i < 15; ++i)
            ASSERT_TRUE(here->repo->deleteItem(items[i]));
        const std::string savings = here->repo->createGoal("Tabungan", {}, std::nullopt, "").id;
        const std::string sari = here->repo->createPerson("Sari", "", "", {}, "", "").id;
        ItemPatch links;
        links.goalIds = std::vector<std::string>{savings};
        links.peopleIds = std::vector<std::string>{sari, budi};
        ASSERT_TRUE(here->repo->updateItem(items[6], links));
        here->db->close();
        here.reset();
        ASSERT_GE(leafPagesOf(path, "sync_outbox").size(), 3u);
        ASSERT_TRUE(c.damage(path));

        *now += hour;
        const std::string recovered = (dir / "recovered.db").string();
        const DatabaseRecoveryReport report = recoverOrStop(path, recovered);
        ASSERT_FALSE(report.nothingRead());
        EXPECT_TRUE(report.firstSyncCompares);
        here = std::make_unique<Device>(recovered, now);
        const SyncResult hereSynced = here->sync(host, dir);
        ASSERT_TRUE(hereSynced.ok) << hereSynced.error.value_or("");
        ASSERT_TRUE(other.sync(host, dir).ok);

        // What each side holds of every change.
        std::map<std::string, std::string> expected{{items[5], "Plan v2"}, {items[3], "Diubah di sana"}};
        for (int i = 0; i < 8; ++i)
            expected[made[i]] = "Baru " + std::to_string(i);
        for (int i = 10; i < 15; ++i)
            expected[items[i]] = "(removed)";
        for (const auto& [id, title] : expected) {
            SCOPED_TRACE(title);
            EXPECT_EQ(here->titleOf("items", id), title);
            EXPECT_EQ(hostTitleOf(host, "items", id), title);
            EXPECT_EQ(other.titleOf("items", id), title);
        }
        for (Device* device : {here.get(), &other}) {
            EXPECT_EQ(device->titleOf("goals", savings), "Tabungan");
            EXPECT_EQ(device->titleOf("people", sari), "Sari");
            EXPECT_TRUE(device->linked("item_goals", items[6], savings));
            EXPECT_TRUE(device->linked("item_people", items[6], sari));
            EXPECT_TRUE(device->linked("item_people", items[6], budi));
            EXPECT_EQ(device->repo->getItem(items[7])->targetDate, "2026-02-01");
        }
        EXPECT_EQ(hostTitleOf(host, "goals", savings), "Tabungan");
        EXPECT_EQ(hostTitleOf(host, "people", sari), "Sari");
        EXPECT_TRUE(hostLinked(host, "item_goals", items[6], savings));
        EXPECT_TRUE(hostLinked(host, "item_people", items[6], sari));
        EXPECT_EQ(host.record("items", items[7])->value("target_date", ""), "2026-02-01");
        // The two devices end equal: every item's title the same on both.
        for (const auto& row : other.db->query("SELECT id FROM items")) {
            const std::string id = row.stringOrEmpty("id");
            EXPECT_EQ(here->titleOf("items", id), other.titleOf("items", id)) << id;
        }
        EXPECT_EQ(here->repo->outboxCount(), 0);
    }
}

} // namespace
} // namespace quillet
