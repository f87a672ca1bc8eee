// A damaged file's waiting changes on their way to the Host PC: after the recovery and a sync of
// each device, this computer, the Host PC and a second device hold every change either device made,
// however much of the outbox the damage took.
#include "quillet/database_recovery.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quillet/database.h"
#include "quillet/ids.h"
#include "quillet/repository.h"
#include "quillet/sync_client.h"
#include "support/damaged_pages.h"
#include "support/fake_host_pc.h"
#include "support/recovery_files.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

using nlohmann::json;
using testing::damageFirstPage;
using testing::damageLeavesOf;
using testing::copyInUse;
using testing::damagePagesOf;
using testing::flipBitAt;
using testing::frameWrittenAgain;
using testing::leafPagesOf;
using testing::logFramesOf;
using testing::recoverOrStop;
using testing::tearFirstPage;
using testing::writeBytesAt;
using testing::TempDir;

constexpr Instant start = 1767225600.0;
constexpr Instant hour = 3600.0;

// One computer: its file, its repository and a clock the test moves on, `skew` seconds off the
// world's.
struct Device {
    Device(const std::string& path, const std::shared_ptr<Instant>& now,
           std::shared_ptr<double> skew = std::make_shared<double>(0))
        : skew(skew) {
        clock.now = [now, skew] { return *now + *skew; };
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

    std::string bodyOf(const std::string& id) {
        const auto row = db->queryOne("SELECT body_md FROM items WHERE id = ?", {id});
        return row ? row->stringOrEmpty("body_md") : "(none)";
    }
    std::string categoryOf(const std::string& id) {
        const auto row = db->queryOne(
            "SELECT c.name FROM items i LEFT JOIN categories c ON c.id = i.category_id WHERE i.id = ?", {id});
        return row ? row->stringOrEmpty("name") : "(none)";
    }
    std::int64_t subtasksOf(const std::string& id) {
        return db
            ->queryOne("SELECT COUNT(*) AS n FROM subtasks WHERE item_id = ? AND deleted_at IS NULL", {id})
            ->intOrZero("n");
    }

    std::shared_ptr<double> skew;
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
        // The file is copied while open, with its log, and the copy damaged.
        bool inLog = false;
    } cases[] = {
        {"every page of the outbox", [](const std::string& path) { return damagePagesOf(path, "sync_outbox") > 2; }},
        {"the first leaf of the outbox", [](const std::string& path) { return damageLeavesOf(path, "sync_outbox", {0}) > 0; }},
        {"a middle leaf of the outbox", [](const std::string& path) { return damageLeavesOf(path, "sync_outbox", {1}) > 0; }},
        {"the last leaf of the outbox", [](const std::string& path) { return damageLeavesOf(path, "sync_outbox", {-1}) > 0; }},
        // Every page then counts as possibly a freed one's, the outbox's rows too.
        {"page 1 whole and a leaf of the items",
         [](const std::string& path) { return damageLeavesOf(path, "items", {1}) > 0 && damageFirstPage(path); }},
        // Every later frame still checks from the checksum stored in the one before it.
        {"a byte of the log's first frame whose page a later commit writes again",
         [](const std::string& path) {
             const auto frame = frameWrittenAgain(path + "-wal");
             return frame && frame->offset == 32 && flipBitAt(path + "-wal", frame->offset + 24 + 100);
         },
         true},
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
        const std::string damaged = c.inLog ? (dir / "in-use.db").string() : path;
        if (c.inLog) copyInUse(path, damaged);
        here->db->close();
        here.reset();
        ASSERT_GE(leafPagesOf(path, "sync_outbox").size(), 3u);
        ASSERT_TRUE(c.damage(damaged));

        *now += hour;
        const std::string recovered = (dir / "recovered.db").string();
        const DatabaseRecoveryReport report = recoverOrStop(damaged, recovered);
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

// Two devices and the Host PC, each device's clock off the world's as a case says; this one's file
// is damaged with changes still waiting, recovered, and synced.
struct World {
    World(double hereSkew, double otherSkew, HostPcModel::Options hostForm = {})
        : host(hostForm), now(std::make_shared<Instant>(start)), hereSkew(std::make_shared<double>(hereSkew)),
          path((dir / "this.db").string()), here(std::make_unique<Device>(path, now, this->hereSkew)),
          other(std::make_unique<Device>((dir / "other.db").string(), now,
                                         std::make_shared<double>(otherSkew))) {
        goal = here->repo->createGoal("Anggaran", {}, std::nullopt, "").id;
        for (int i = 0; i < 20; ++i)
            items.push_back(
                here->repo
                    ->createItem("Rapat " + std::to_string(i), "Rapat", ItemKind::task, ItemStatus::todo,
                                 ItemPriority::normal, "Isi " + std::to_string(i) + std::string(300, 'x'),
                                 std::nullopt, std::nullopt,
                                 i % 4 == 0 ? std::vector<std::string>{goal} : std::vector<std::string>{},
                                 i % 3 == 0 ? std::vector<std::string>{"Budi"} : std::vector<std::string>{},
                                 i % 5 == 0 ? std::optional<std::string>("Proyek") : std::nullopt)
                    .id);
        person = here->db->queryOne("SELECT id FROM people WHERE name = 'Budi'")->stringOrEmpty("id");
        sync(*here);
        sync(*other);
        *now += hour;
    }
    void sync(Device& device) {
        const SyncResult result = device.sync(host, dir);
        ASSERT_TRUE(result.ok) << result.error.value_or("");
    }
    void retitle(Device& device, int i, const std::string& title) {
        ItemPatch patch;
        patch.title = title;
        ASSERT_TRUE(device.repo->updateItem(items[static_cast<std::size_t>(i)], patch));
    }
    // Items with two subtasks each, linked to the goal as they are made or, with `linkLater`, once
    // all are made.
    void makeItems(int count, bool linkLater = false) {
        const std::size_t first = made.size();
        for (int i = 0; i < count; ++i)
            made.push_back(here->repo
                               ->createItem("Baru " + std::to_string(i), "Baru", ItemKind::note,
                                            ItemStatus::todo, ItemPriority::high, std::string(1200, 'b'),
                                            std::nullopt, std::nullopt,
                                            linkLater ? std::vector<std::string>{} : std::vector{goal}, {},
                                            std::nullopt, {"Satu", "Dua"})
                               .id);
        if (!linkLater) return;
        ItemPatch link;
        link.goalIds = std::vector<std::string>{goal};
        for (std::size_t i = first; i < made.size(); ++i)
            ASSERT_TRUE(here->repo->updateItem(made[i], link));
    }
    // Every item made here, with its link and subtasks, on this device, the Host PC and the other.
    void expectMadeEverywhere() {
        for (const std::string& id : made) {
            SCOPED_TRACE(id);
            EXPECT_EQ(titles(id)[1], here->titleOf("items", id));
            EXPECT_EQ(other->titleOf("items", id), here->titleOf("items", id));
            EXPECT_NE(here->titleOf("items", id), "(none)");
            EXPECT_EQ(linked(id), (std::vector<bool>{true, true, true}));
            EXPECT_EQ(here->subtasksOf(id), 2);
            EXPECT_EQ(other->subtasksOf(id), 2);
        }
    }
    void rebody(Device& device, int i, const std::string& body) {
        ItemPatch patch;
        patch.bodyMd = body;
        ASSERT_TRUE(device.repo->updateItem(items[static_cast<std::size_t>(i)], patch));
    }
    DatabaseRecoveryReport recover() {
        here->db->close();
        here.reset();
        const std::string recovered = (dir / ("recovered" + std::to_string(++recoveries) + ".db")).string();
        DatabaseRecoveryReport report = recoverOrStop(path, recovered);
        path = recovered;
        here = std::make_unique<Device>(path, now, hereSkew);
        return report;
    }
    // The title, or "(removed)", of an item on this device, the Host PC and the other device.
    std::vector<std::string> titles(const std::string& id) {
        return {here->titleOf("items", id), hostTitleOf(host, "items", id), other->titleOf("items", id)};
    }
    std::vector<std::string> bodies(const std::string& id) {
        const auto record = host.record("items", id);
        return {here->bodyOf(id), record ? record->value("body_md", "") : "(none)", other->bodyOf(id)};
    }
    std::vector<bool> linked(const std::string& item) { return linked("item_goals", item, goal); }
    // Whether the item is linked to `to` (a goal or person) on this device, the Host PC and the other.
    std::vector<bool> linked(const std::string& table, const std::string& item, const std::string& to) {
        return {here->linked(table, item, to), hostLinked(host, table, item, to),
                other->linked(table, item, to)};
    }
    // The mutations this device pushed since `from` requests were made.
    std::vector<nlohmann::json> pushedSince(std::size_t from) {
        std::vector<nlohmann::json> mutations;
        const auto pushes = host.requests("POST", "/api/v1/sync/push");
        for (std::size_t i = from; i < pushes.size(); ++i) {
            const nlohmann::json body = pushes[i].json();
            for (const auto& mutation : body["mutations"])
                mutations.push_back(mutation);
        }
        return mutations;
    }

    // Each column this device pushed twice with one value, no other value of it pushed between,
    // since `from` requests were made: a change that went twice. A push sent again after a lost
    // reply is the same one.
    std::vector<std::string> pushedTwice(std::size_t from) {
        std::vector<std::string> twice;
        std::set<std::pair<std::string, std::int64_t>> seen;
        std::map<std::vector<std::string>, json> last;
        const std::string otherDevice = other->db->deviceId();
        const auto pushes = host.requests("POST", "/api/v1/sync/push");
        for (std::size_t i = from; i < pushes.size(); ++i) {
            const json body = pushes[i].json();
            const std::string device = body.value("device_id", "");
            if (device == otherDevice) continue;
            for (const auto& mutation : body["mutations"]) {
                if (!seen.emplace(device, mutation.value("outbox_id", std::int64_t{0})).second) continue;
                for (const auto& [column, value] : mutation["payload"].items()) {
                    if (column == "id" || column == "updated_at" || column == "updated_by_device") continue;
                    const std::vector<std::string> key{mutation.value("table_name", ""),
                                                       mutation.value("record_id", ""), column};
                    const auto [at, first] = last.try_emplace(key, value);
                    if (!first && at->second == value) twice.push_back(key[0] + " " + key[1] + " " + column);
                    at->second = value;
                }
            }
        }
        return twice;
    }

    TempDir dir;
    FakeHostPc host;
    std::shared_ptr<Instant> now;
    std::shared_ptr<double> hereSkew;
    std::string path;
    std::unique_ptr<Device> here;
    std::unique_ptr<Device> other;
    std::string goal;
    // Linked to every third item.
    std::string person;
    std::vector<std::string> items;
    // Made here while its changes waited.
    std::vector<std::string> made;
    int recoveries = 0;
    std::size_t pushesAtRecovery = 0;
};

using Texts = std::vector<std::string>;
const Texts removedEverywhere{"(removed)", "(removed)", "(removed)"};
Texts everywhere(const std::string& text) {
    return {text, text, text};
}
constexpr const char* waitedCategory = "01900000-0000-7000-8000-0000000000c1";
// Another device's item, and its links, that reach this device apart.
constexpr const char* laterItem = "01900000-0000-7000-8000-0000000000d1";
constexpr const char* laterPersonLink = "01900000-0000-7000-8000-0000000000d2";
constexpr const char* laterGoalLink = "01900000-0000-7000-8000-0000000000d3";
std::function<bool(const std::string&)> everyOutboxPage() {
    return [](const std::string& path) { return damagePagesOf(path, "sync_outbox") > 0; };
}

// Every page of `table` and of the outbox.
std::function<bool(const std::string&)> everyPageOfWithTheOutbox(std::string table) {
    return [table](const std::string& path) {
        return damagePagesOf(path, table) > 0 && damagePagesOf(path, "sync_outbox") > 0;
    };
}

// The Host PC's ways of answering a change sent again and of handing out changes, by name.
using HostForms = std::vector<std::pair<std::string, HostPcModel::Options>>;
const HostForms& everyHostForm() {
    static const HostForms forms{
        {"whole records", {.pullForm = HostPcModel::PullForm::latestRecords}},
        {"a log of writes", {.pullForm = HostPcModel::PullForm::changeLog}},
        {"whole records, an outbox id answered once",
         {.pullForm = HostPcModel::PullForm::latestRecords, .oncePerOutboxId = true}},
        {"a log of writes, an outbox id answered once",
         {.pullForm = HostPcModel::PullForm::changeLog, .oncePerOutboxId = true}},
    };
    return forms;
}
const HostForms& defaultHostForm() {
    static const HostForms forms{{"whole records", {}}};
    return forms;
}

// Host PCs that merge a change made on an older version than another device's without naming it
// in their reply.
const HostForms& silentMergeForms() {
    static const HostForms forms{
        {"whole records, merged without a word",
         {.pullForm = HostPcModel::PullForm::latestRecords, .reportsConflicts = false}},
        {"a log of writes, merged without a word",
         {.pullForm = HostPcModel::PullForm::changeLog, .reportsConflicts = false}},
    };
    return forms;
}

// The file as the power left it during a sync, its log not yet written into it: the copy stands
// for it from now on.
void leaveInUse(World& w) {
    const std::string inUse = (w.dir / "in-use.db").string();
    copyInUse(w.path, inUse);
    w.path = inUse;
}

// A bit of the log's last frame of an items leaf flipped: the page is read as the commit before
// it left it.
bool lastItemsFrameOfTheLog(const std::string& path) {
    const std::string sound = path + "-sound";
    copyInUse(path, sound);
    const auto leaves = leafPagesOf(sound, "items");
    const auto frames = logFramesOf(path + "-wal");
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
        if (std::find(leaves.begin(), leaves.end(), frame->page) != leaves.end())
            return frame != frames.rbegin() && flipBitAt(path + "-wal", frame->offset + 24 + 3000);
    return false;
}

// The local day of an item's creation time, on this device, the Host PC and the other.
std::vector<std::string> createdDays(World& w, const std::string& id) {
    const auto zone = Clock::fixed(start, "Asia/Jakarta").timeZone();
    const auto day = [&](const std::string& stamp) { return QuilletIDs::utcISOToLocalDate(stamp, *zone); };
    const auto held = [&](Device& d) {
        const auto row = d.db->queryOne("SELECT created_at FROM items WHERE id = ?", {id});
        return row ? day(row->stringOrEmpty("created_at")) : "(none)";
    };
    const auto record = w.host.record("items", id);
    return {held(*w.here), record ? day(record->value("created_at", "")) : "(none)", held(*w.other)};
}

// After the recovery the first sync asks the Host PC before it sends: no change another device
// made after this one's version is undone, whatever the clocks say, and every change made here
// reaches the Host PC and the other device, or is kept beside the other device's version.
TEST(RecoveryThenSync, NoLaterChangeElsewhereIsUndoneAndNothingMadeHereIsLost) {
    constexpr double minute = 60;
    const struct {
        const char* name;
        double hereSkew;
        double otherSkew;
        // Between this device's last sync and the damage: what each device does.
        std::function<void(World&)> before;
        std::function<bool(const std::string&)> damage;
        // The other device (or this one again) after the recovery, before this one syncs.
        std::function<void(World&)> after;
        std::function<void(World&)> expect;
        // Run with each form of the Host PC's answers, where the case turns on them.
        bool everyForm = false;
        // Or with only these.
        const HostForms* forms = nullptr;
    } cases[] = {
        // Records pulled from a device whose clock runs ahead look changed after the last sync.
        {"the other device's clock 10 minutes ahead", 0, 10 * minute,
         [](World& w) {
             w.retitle(*w.other, 3, "Judul di sana");
             w.rebody(*w.other, 4, "Isi di sana");
             ASSERT_TRUE(w.other->repo->deleteItem(w.items[8]));
             ItemPatch unlink;
             unlink.goalIds = std::vector<std::string>{};
             ASSERT_TRUE(w.other->repo->updateItem(w.items[0], unlink));
             ASSERT_TRUE(w.other->repo->updateGoal(w.goal, "Anggaran 2027", std::nullopt, std::nullopt,
                                                   std::nullopt, std::nullopt));
             w.sync(*w.other);
             w.sync(*w.here);
             w.retitle(*w.here, 5, "Plan v2");
         },
         everyOutboxPage(), [](World& w) { w.rebody(*w.other, 4, "Isi sesudahnya"); },
         [](World& w) {
             EXPECT_EQ(w.titles(w.items[3]), everywhere("Judul di sana"));
             EXPECT_EQ(w.bodies(w.items[4]), everywhere("Isi sesudahnya"));
             EXPECT_EQ(w.titles(w.items[8]), removedEverywhere);
             EXPECT_EQ(w.linked(w.items[0]), (std::vector<bool>{false, false, false}));
             EXPECT_EQ(w.here->titleOf("goals", w.goal), "Anggaran 2027");
             EXPECT_EQ(hostTitleOf(w.host, "goals", w.goal), "Anggaran 2027");
             EXPECT_EQ(w.titles(w.items[5]), everywhere("Plan v2"));
         }},
        {"the other device's clock two hours ahead, this one's 10 minutes behind", -10 * minute, 2 * hour,
         [](World& w) {
             w.retitle(*w.other, 3, "Judul di sana");
             ASSERT_TRUE(w.other->repo->deleteItem(w.items[8]));
             w.sync(*w.other);
             w.sync(*w.here);
             w.retitle(*w.here, 5, "Plan v2");
         },
         everyOutboxPage(), [](World& w) { w.retitle(*w.other, 6, "Sesudah pemulihan"); },
         [](World& w) {
             EXPECT_EQ(w.titles(w.items[3]), everywhere("Judul di sana"));
             EXPECT_EQ(w.titles(w.items[6]), everywhere("Sesudah pemulihan"));
             EXPECT_EQ(w.titles(w.items[8]), removedEverywhere);
             EXPECT_EQ(w.titles(w.items[5]), everywhere("Plan v2"));
         }},
        // Clocks right: a waiting edit of the title is a patch of the title, not the whole row.
        {"page 1 torn: a title edited here, its body and another item removed there", 0, 0,
         [](World& w) {
             w.retitle(*w.here, 5, "Judul di sini");
             w.retitle(*w.here, 9, "Juga di sini");
             w.rebody(*w.other, 5, "Isi di sana");
             ASSERT_TRUE(w.other->repo->deleteItem(w.items[9]));
             w.sync(*w.other);
         },
         [](const std::string& path) { return tearFirstPage(path); }, nullptr,
         [](World& w) {
             EXPECT_EQ(w.titles(w.items[5]), everywhere("Judul di sini"));
             EXPECT_EQ(w.bodies(w.items[5]), everywhere("Isi di sana"));
             EXPECT_EQ(w.titles(w.items[9]), removedEverywhere);
         }},
        // No time of the last sync: nothing to go on but the Host PC.
        {"the sync state and the outbox damaged", 0, 5 * minute,
         [](World& w) {
             w.retitle(*w.other, 3, "Judul di sana");
             ASSERT_TRUE(w.other->repo->deleteItem(w.items[8]));
             w.sync(*w.other);
             w.retitle(*w.here, 5, "Plan v2");
         },
         everyPageOfWithTheOutbox("sync_state"),
         [](World& w) { w.retitle(*w.other, 6, "Sesudah pemulihan"); },
         [](World& w) {
             EXPECT_EQ(w.titles(w.items[3]), everywhere("Judul di sana"));
             EXPECT_EQ(w.titles(w.items[6]), everywhere("Sesudah pemulihan"));
             EXPECT_EQ(w.titles(w.items[8]), removedEverywhere);
             EXPECT_EQ(w.titles(w.items[5]), everywhere("Plan v2"));
         }},
        // A change the Host PC took with its reply lost, and another device's after it: sent again
        // under the id the file takes anew, it would undo the later one.
        {"the sync state damaged, a change taken with its reply lost and written over there", 0, 0,
         [](World& w) {
             w.retitle(*w.here, 7, "Dari sini");
             w.host.script("POST", "/api/v1/sync/push", FakeHostPc::Reply::inMemory().dropped());
             EXPECT_FALSE(w.here->sync(w.host, w.dir).ok);
             w.retitle(*w.other, 7, "Dari sana");
             w.sync(*w.other);
         },
         [](const std::string& path) { return damagePagesOf(path, "sync_state") > 0; }, nullptr,
         [](World& w) { EXPECT_EQ(w.titles(w.items[7]), everywhere("Dari sana")); }},
        // This clock ran fast at the last sync and was set right: the edit is stamped before it.
        {"this device's clock set back after its last sync", 10 * minute, 0,
         [](World& w) {
             w.sync(*w.here);
             *w.hereSkew = 0;
             w.retitle(*w.here, 5, "Plan v2");
         },
         everyOutboxPage(), nullptr,
         [](World& w) { EXPECT_EQ(w.titles(w.items[5]), everywhere("Plan v2")); }},
        // A removal made while the last sync was still pulling.
        {"a removal during the last sync's pull", 0, 0,
         [](World& w) {
             ASSERT_TRUE(w.here->repo->deleteItem(w.items[10]));
             w.here->repo->updateSyncState(std::nullopt, QuilletIDs::utcNowISO(*w.now + 1), std::nullopt);
         },
         everyOutboxPage(), nullptr, [](World& w) { EXPECT_EQ(w.titles(w.items[10]), removedEverywhere); }},
        // The recovery cleared the category whose page was lost: that is no change of the user's.
        {"the categories and the outbox damaged", 0, 0,
         [](World& w) {
             w.retitle(*w.here, 1, "Plan v2");
             for (int i : {5, 10, 15})
                 w.rebody(*w.here, i, "Isi baru " + std::to_string(i));
         },
         everyPageOfWithTheOutbox("categories"),
         nullptr,
         [](World& w) {
             for (int i : {0, 5, 10, 15}) {
                 SCOPED_TRACE(i);
                 EXPECT_EQ(w.here->categoryOf(w.items[static_cast<std::size_t>(i)]), "proyek");
                 EXPECT_EQ(w.other->categoryOf(w.items[static_cast<std::size_t>(i)]), "proyek");
                 EXPECT_FALSE(w.host.record("items", w.items[static_cast<std::size_t>(i)])
                                  ->value("category_id", json())
                                  .is_null());
             }
             EXPECT_EQ(w.titles(w.items[1]), everywhere("Plan v2"));
         }},
        // New links to a synced goal whose page was lost are set aside, not dropped.
        {"the goals and the outbox damaged", 0, 0,
         [](World& w) {
             ItemPatch link;
             link.goalIds = std::vector<std::string>{w.goal};
             ASSERT_TRUE(w.here->repo->updateItem(w.items[1], link));
             ASSERT_TRUE(w.here->repo->updateItem(w.items[2], link));
         },
         everyPageOfWithTheOutbox("goals"),
         nullptr,
         [](World& w) {
             EXPECT_EQ(w.linked(w.items[1]), (std::vector<bool>{true, true, true}));
             EXPECT_EQ(w.linked(w.items[2]), (std::vector<bool>{true, true, true}));
             EXPECT_EQ(w.linked(w.items[4]), (std::vector<bool>{true, true, true}));
         }},
        // A link taken off here whose goal's or person's page was lost with the outbox: its own
        // row still reads as removed, and no pull brings it back live.
        {"a goal taken off an item here, the goals and the outbox damaged", 0, 0,
         [](World& w) {
             ItemPatch unlink;
             unlink.goalIds = std::vector<std::string>{};
             ASSERT_TRUE(w.here->repo->updateItem(w.items[4], unlink));
         },
         everyPageOfWithTheOutbox("goals"),
         nullptr,
         [](World& w) {
             EXPECT_EQ(w.linked(w.items[4]), (std::vector<bool>{false, false, false}));
             EXPECT_EQ(w.linked(w.items[8]), (std::vector<bool>{true, true, true}));
         }},
        {"a person taken off an item here, the people and the outbox damaged", 0, 0,
         [](World& w) {
             ItemPatch unlink;
             unlink.peopleIds = std::vector<std::string>{};
             ASSERT_TRUE(w.here->repo->updateItem(w.items[3], unlink));
         },
         everyPageOfWithTheOutbox("people"),
         nullptr,
         [](World& w) {
             EXPECT_EQ(w.linked("item_people", w.items[3], w.person),
                       (std::vector<bool>{false, false, false}));
             EXPECT_EQ(w.linked("item_people", w.items[6], w.person), (std::vector<bool>{true, true, true}));
         }},
        // The Host PC hands out a category after an item that names it, and this device pulled the
        // item only: it holds the item without the category, which waits. That is no change of
        // the user's.
        {"the outbox damaged while an item waits for its category", 0, 0,
         [](World& w) {
             json item = *w.host.record("items", w.items[2]);
             item["category_id"] = waitedCategory;
             w.host.putRecord("items", item);
             w.sync(*w.here);
             ASSERT_EQ(w.here->repo->keptChangeCount(), 1);
             const std::string stamp = QuilletIDs::utcNowISO(*w.now);
             w.host.putRecord(
                 "categories",
                 {{"id", waitedCategory}, {"name", "belanja"}, {"created_at", stamp}, {"updated_at", stamp}});
             w.retitle(*w.here, 5, "Plan v2");
         },
         everyOutboxPage(), nullptr,
         [](World& w) {
             EXPECT_EQ(w.here->categoryOf(w.items[2]), "belanja");
             EXPECT_EQ(w.other->categoryOf(w.items[2]), "belanja");
             EXPECT_EQ(w.host.record("items", w.items[2])->value("category_id", json()),
                       json(waitedCategory));
             EXPECT_EQ(w.titles(w.items[5]), everywhere("Plan v2"));
         }},
        // Another device's links of its new item to the person and the goal reach this device a pull
        // before the item, and wait for it; the person and the goal are removed here, and their
        // links with them. Lost with the outbox, the removals of the waiting links still go.
        {"the person and the goal removed here while links to them waited, the outbox damaged", 0, 0,
         [](World& w) {
             const std::string stamp = QuilletIDs::utcNowISO(*w.now);
             json item = *w.host.record("items", w.items[1]);
             item["id"] = laterItem;
             item["title"] = "Dari sana";
             item["updated_by_device"] = "other";
             w.host.putRecord("item_people", {{"id", laterPersonLink},
                                              {"item_id", laterItem},
                                              {"person_id", w.person},
                                              {"role", "pic"},
                                              {"updated_at", stamp}});
             w.host.putRecord("item_goals",
                              {{"id", laterGoalLink}, {"item_id", laterItem}, {"goal_id", w.goal}, {"updated_at", stamp}});
             w.sync(*w.here);
             ASSERT_EQ(w.here->repo->keptChangeCount(), 2);
             w.here->repo->deletePerson(w.person);
             w.here->repo->deleteGoal(w.goal);
             w.host.putRecord("items", item);
         },
         everyOutboxPage(), nullptr,
         [](World& w) {
             EXPECT_EQ(w.titles(laterItem), everywhere("Dari sana"));
             EXPECT_EQ(w.linked("item_people", laterItem, w.person), (std::vector<bool>{false, false, false}));
             EXPECT_EQ(w.linked(laterItem), (std::vector<bool>{false, false, false}));
             EXPECT_EQ(w.linked("item_people", w.items[3], w.person), (std::vector<bool>{false, false, false}));
             EXPECT_EQ(w.linked(w.items[4]), (std::vector<bool>{false, false, false}));
             EXPECT_EQ(hostTitleOf(w.host, "people", w.person), "(removed)");
             EXPECT_EQ(hostTitleOf(w.host, "goals", w.goal), "(removed)");
         }},
        // No device brings a goal back once removed: a live version the Host PC holds whole, its
        // removal column empty, is no sign of one, and the removal made here still goes.
        {"a goal removed here, renamed there and held whole", 0, 0,
         [](World& w) { w.here->repo->deleteGoal(w.goal); }, everyOutboxPage(),
         [](World& w) {
             json goal = *w.host.record("goals", w.goal);
             goal["title"] = "Anggaran 2027";
             goal["updated_at"] = QuilletIDs::utcNowISO(*w.now);
             goal["deleted_at"] = nullptr;
             goal.erase("server_seq");
             w.host.putRecord("goals", goal);
         },
         [](World& w) {
             EXPECT_EQ(w.here->titleOf("goals", w.goal), "(removed)");
             EXPECT_EQ(hostTitleOf(w.host, "goals", w.goal), "(removed)");
             EXPECT_EQ(w.other->titleOf("goals", w.goal), "(removed)");
         }},
        // An item an earlier comparison sent as new carries no removal column, as one made here
        // does: a later comparison took its live state there for one brought back, and the removal
        // made here never went.
        {"an item sent as new by a comparison, removed here, retitled there", 0, 0,
         [](World& w) {
             w.makeItems(1);
             w.here->db->close();
             ASSERT_GT(damagePagesOf(w.path, "sync_outbox"), 0);
             ASSERT_TRUE(w.recover().firstSyncCompares);
             w.sync(*w.here);
             w.sync(*w.other);
             ASSERT_TRUE(w.here->repo->deleteItem(w.made[0]));
         },
         everyOutboxPage(),
         [](World& w) {
             ItemPatch patch;
             patch.title = "Judul di sana";
             ASSERT_TRUE(w.other->repo->updateItem(w.made[0], patch));
         },
         [](World& w) { EXPECT_EQ(w.titles(w.made[0]), removedEverywhere); }},
        // Items whose row and outbox page were both lost, as a torn write of the last pages leaves
        // them, come back from the search index with the text typed here last.
        {"the items and the outbox lost", 0, 0,
         [](World& w) {
             w.makeItems(3);
             w.retitle(*w.here, 18, "Judul baru");
             w.rebody(*w.here, 19, "Isi baru");
             ASSERT_TRUE(w.here->repo->deleteItem(w.items[17]));
         },
         everyPageOfWithTheOutbox("items"),
         [](World& w) { w.retitle(*w.other, 16, "Judul di sana"); },
         [](World& w) {
             EXPECT_EQ(w.titles(w.items[18]), everywhere("Judul baru"));
             EXPECT_EQ(w.bodies(w.items[19]), everywhere("Isi baru"));
             EXPECT_EQ(w.titles(w.items[17]), removedEverywhere);
             EXPECT_EQ(w.titles(w.items[16]), everywhere("Judul di sana"));
             // What the recovery gave its defaults is the Host PC's again.
             EXPECT_EQ(w.linked(w.items[4]), (std::vector<bool>{true, true, true}));
             EXPECT_EQ(w.here->categoryOf(w.items[5]), "proyek");
             w.expectMadeEverywhere();
         }},
        // Kept changes of links and subtasks go after the creation of the item they name.
        {"the outbox leaves of new items lost, those of their links kept", 0, 0,
         [](World& w) { w.makeItems(12, true); },
         [](const std::string& path) {
             const auto leaves = static_cast<int>(leafPagesOf(path, "sync_outbox").size());
             std::vector<int> first;
             for (int leaf = 0; leaf + 1 < leaves; ++leaf)
                 first.push_back(leaf);
             return leaves >= 4 && damageLeavesOf(path, "sync_outbox", first) > 0;
         },
         nullptr,
         [](World& w) {
             std::set<std::string> created;
             const auto pushed = w.pushedSince(w.pushesAtRecovery);
             EXPECT_GT(pushed.size(), w.made.size());
             for (const auto& mutation : pushed) {
                 const std::string table = mutation.value("table_name", "");
                 if (table == "items") created.insert(mutation.value("record_id", ""));
                 const std::string item = mutation["payload"].value("item_id", "");
                 if (std::find(w.made.begin(), w.made.end(), item) != w.made.end()) {
                     EXPECT_TRUE(created.contains(item)) << table << " of " << item << " before the item";
                 }
             }
             w.expectMadeEverywhere();
         }},
        // An item removed and restored here long ago: the Host PC's record names an empty removal.
        // That tells nothing of the removal made here since, which never reached it: it goes over
        // the other device's later edit.
        {"an item removed and restored, synced, edited there, removed here", 0, 0,
         [](World& w) {
             ASSERT_TRUE(w.here->repo->deleteItem(w.items[11]));
             ASSERT_TRUE(w.here->repo->restoreItem(w.items[11]));
             w.sync(*w.here);
             w.sync(*w.other);
             *w.now += hour;
             w.retitle(*w.other, 11, "Judul di sana");
             w.sync(*w.other);
             ASSERT_TRUE(w.here->repo->deleteItem(w.items[11]));
         },
         everyOutboxPage(), nullptr, [](World& w) { EXPECT_EQ(w.titles(w.items[11]), removedEverywhere); },
         true},
        {"a person removed and restored, synced, renamed there, removed here", 0, 0,
         [](World& w) {
             w.here->repo->deletePerson(w.person);
             w.here->repo->restorePerson(w.person, "Budi", "", "", {}, "", std::nullopt);
             w.sync(*w.here);
             w.sync(*w.other);
             *w.now += hour;
             ASSERT_TRUE(w.other->repo->updatePerson(w.person, "Budi Santoso", std::nullopt, std::nullopt,
                                                     std::nullopt, std::nullopt, std::nullopt));
             w.sync(*w.other);
             w.here->repo->deletePerson(w.person);
         },
         everyOutboxPage(), nullptr,
         [](World& w) {
             EXPECT_EQ((std::vector<std::string>{w.here->titleOf("people", w.person),
                                                 hostTitleOf(w.host, "people", w.person),
                                                 w.other->titleOf("people", w.person)}),
                       removedEverywhere);
         },
         true},
        // A restore names no writer: the Host PC's live record still names this device, which
        // wrote it last before its removal. The removal's acknowledgement took it off the row's
        // note of what it owes: it is no change of the row's, whatever the Host PC hands out.
        {"an item edited and removed here, synced, restored there", 0, 0,
         [](World& w) {
             w.retitle(*w.here, 12, "Judul di sini");
             ASSERT_TRUE(w.here->repo->deleteItem(w.items[12]));
             w.sync(*w.here);
             w.sync(*w.other);
             ASSERT_TRUE(w.other->repo->restoreItem(w.items[12]));
             w.sync(*w.other);
         },
         everyOutboxPage(), nullptr,
         [](World& w) { EXPECT_EQ(w.titles(w.items[12]), everywhere("Judul di sini")); }, true},
        // Its row lost with the items' pages, the removal is known from the recovery's mark alone;
        // another device's edit after the file's last pull takes nothing from it.
        {"an item removed here and edited there, the items and the outbox lost", 0, 0,
         [](World& w) { ASSERT_TRUE(w.here->repo->deleteItem(w.items[17])); },
         everyPageOfWithTheOutbox("items"), [](World& w) { w.retitle(*w.other, 17, "Judul di sana"); },
         [](World& w) { EXPECT_EQ(w.titles(w.items[17]), removedEverywhere); }, true},
        // Back from the search index, the item is removed here before the first sync, the removal
        // lost with the outbox again, and edited there: its texts stay the other device's, and the
        // removal still goes.
        {"an item back from the search index removed here, the outbox lost again, edited there", 0, 0,
         [](World&) {}, everyPageOfWithTheOutbox("items"),
         [](World& w) {
             ASSERT_TRUE(w.here->repo->deleteItem(w.items[16]));
             w.here->db->close();
             ASSERT_GT(damagePagesOf(w.path, "sync_outbox"), 0);
             ASSERT_TRUE(w.recover().firstSyncCompares);
             w.retitle(*w.other, 16, "Judul di sana");
         },
         [](World& w) { EXPECT_EQ(w.titles(w.items[16]), removedEverywhere); }, true},
        // A note's day is its creation time, which moving the note sets.
        {"a note moved to another day, the outbox damaged", 0, 0,
         [](World& w) {
             w.made.push_back(
                 w.here->repo->createItem("Catatan", "Catatan", ItemKind::note, ItemStatus::todo, ItemPriority::normal)
                     .id);
             w.sync(*w.here);
             w.sync(*w.other);
             ASSERT_EQ(createdDays(w, w.made[0]), everywhere("2026-01-01"));
             ASSERT_TRUE(w.here->repo->setItemDate(w.made[0], "2026-01-10"));
         },
         everyOutboxPage(), nullptr,
         [](World& w) { EXPECT_EQ(createdDays(w, w.made[0]), everywhere("2026-01-10")); }, true},
        // Another device's priority, merged into the title edited here: the acknowledgement gives
        // the row the merged version's sequence, and the pull writes the priority. The pull's frame
        // of the item's page lost, the row is read as the acknowledgement left it: the priority it
        // never took is no change of this device's.
        {"a priority set there, a title edited here and synced, the pull's frame of its page lost", 0, 0,
         [](World& w) {
             ASSERT_TRUE(w.other->repo->updateItem(w.items[13], ItemPatch{.priority = ItemPriority::high}));
             w.sync(*w.other);
             w.retitle(*w.here, 13, "Judul di sini");
             w.sync(*w.here);
             ASSERT_EQ(w.here->db->queryOne("SELECT priority FROM items WHERE id = ?", {w.items[13]})
                           ->stringOrEmpty("priority"),
                       "high");
             leaveInUse(w);
         },
         lastItemsFrameOfTheLog, nullptr,
         [](World& w) {
             EXPECT_EQ(w.titles(w.items[13]), everywhere("Judul di sini"));
             for (Device* device : {w.here.get(), w.other.get()})
                 EXPECT_EQ(device->db->queryOne("SELECT priority FROM items WHERE id = ?", {w.items[13]})
                               ->stringOrEmpty("priority"),
                           "high");
             EXPECT_EQ(w.host.record("items", w.items[13])->value("priority", ""), "high");
         },
         false, &silentMergeForms()},
    };
    for (const auto& c : cases)
        for (const auto& [form, hostForm] :
             c.forms ? *c.forms : c.everyForm ? everyHostForm() : defaultHostForm()) {
            SCOPED_TRACE(std::string(c.name) + ", " + form);
            World w(c.hereSkew, c.otherSkew, hostForm);
            c.before(w);
            if (::testing::Test::HasFatalFailure()) return;
            *w.now += hour;
            w.here->db->close();
            ASSERT_TRUE(c.damage(w.path));
            const DatabaseRecoveryReport report = w.recover();
            EXPECT_TRUE(report.firstSyncCompares);
            w.pushesAtRecovery = w.host.requests("POST", "/api/v1/sync/push").size();
            if (c.after) {
                c.after(w);
                w.sync(*w.other);
            }
            *w.now += hour;
            for (Device* device : {w.here.get(), w.other.get(), w.here.get(), w.other.get()})
                w.sync(*device);
            c.expect(w);
            EXPECT_EQ(w.pushedTwice(w.pushesAtRecovery), std::vector<std::string>{});
            // The two devices end equal.
            for (const auto& row : w.other->db->query("SELECT id FROM items")) {
                const std::string id = row.stringOrEmpty("id");
                EXPECT_EQ(w.here->titleOf("items", id), w.other->titleOf("items", id)) << id;
                EXPECT_EQ(w.here->bodyOf(id), w.other->bodyOf(id)) << id;
            }
            EXPECT_EQ(w.here->db->queryOne("SELECT COUNT(*) AS n FROM items")->intOrZero("n"),
                      w.other->db->queryOne("SELECT COUNT(*) AS n FROM items")->intOrZero("n"));
        }
}

// A second recovery before a sync adds nothing twice: each record is sent once, and the changes
// made before the first still arrive.
TEST(RecoveryThenSync, TwoRecoveriesBeforeASyncSendEachRecordOnce) {
    World w(0, 0);
    w.retitle(*w.here, 5, "Plan v2");
    w.makeItems(2);
    *w.now += hour;
    w.here->db->close();
    ASSERT_GT(damagePagesOf(w.path, "sync_outbox"), 0);
    EXPECT_TRUE(w.recover().firstSyncCompares);
    w.here->db->close();
    ASSERT_TRUE(tearFirstPage(w.path));
    EXPECT_TRUE(w.recover().firstSyncCompares);
    EXPECT_FALSE(w.here->db->queryOne("SELECT record_id FROM sync_outbox GROUP BY table_name, record_id "
                                      "HAVING COUNT(*) > 1"));

    // A third that finds the outbox whole still leaves the comparison to the first sync.
    w.here->db->close();
    ASSERT_GT(damageLeavesOf(w.path, "items", {0}), 0);
    EXPECT_TRUE(w.recover().firstSyncCompares);
    w.pushesAtRecovery = w.host.requests("POST", "/api/v1/sync/push").size();
    for (Device* device : {w.here.get(), w.other.get()})
        w.sync(*device);

    std::map<std::pair<std::string, std::string>, int> sent;
    for (const auto& mutation : w.pushedSince(w.pushesAtRecovery))
        ++sent[{mutation.value("table_name", ""), mutation.value("record_id", "")}];
    for (const auto& [record, times] : sent)
        EXPECT_EQ(times, 1) << record.first << " " << record.second;
    EXPECT_EQ(w.titles(w.items[5]), everywhere("Plan v2"));
    w.expectMadeEverywhere();
}

// A change still waiting at the comparison goes once, as its own patch, and not again in what the
// comparison sends of its record.
TEST(RecoveryThenSync, AChangeWaitingAtTheComparisonGoesOnce) {
    const struct {
        const char* name;
        std::function<bool(const std::string&)> damage;
    } cases[] = {
        {"the last leaf of the outbox",
         [](const std::string& path) { return damageLeavesOf(path, "sync_outbox", {-1}) > 0; }},
        {"page 1 torn", [](const std::string& path) { return tearFirstPage(path); }},
        {"page 1 overwritten", [](const std::string& path) { return damageFirstPage(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w(0, 0);
        for (int i = 0; i < 12; ++i) {
            w.retitle(*w.here, i, "Judul baru " + std::to_string(i));
            w.rebody(*w.here, i, "Isi baru " + std::to_string(i) + std::string(400, 'y'));
        }
        w.makeItems(4);
        *w.now += hour;
        w.here->db->close();
        ASSERT_GE(leafPagesOf(w.path, "sync_outbox").size(), 3u);
        ASSERT_TRUE(c.damage(w.path));
        EXPECT_TRUE(w.recover().firstSyncCompares);
        w.pushesAtRecovery = w.host.requests("POST", "/api/v1/sync/push").size();
        for (Device* device : {w.here.get(), w.other.get()})
            w.sync(*device);

        EXPECT_EQ(w.pushedTwice(w.pushesAtRecovery), std::vector<std::string>{});
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(w.titles(w.items[static_cast<std::size_t>(i)]),
                      everywhere("Judul baru " + std::to_string(i)));
            EXPECT_EQ(w.bodies(w.items[static_cast<std::size_t>(i)]),
                      everywhere("Isi baru " + std::to_string(i) + std::string(400, 'y')));
        }
        w.expectMadeEverywhere();
    }
}

// A waiting change that takes back an earlier waiting one of its record leaves the Host PC's value
// as it was; it still goes, or the earlier one would stand there alone, and the comparison sends
// nothing of the record again. Where the change that took it back was lost with the outbox, the
// row holds what the user left: the earlier one goes no more, whatever another device wrote.
TEST(RecoveryThenSync, AChangeTakenBackEndsAsTheUserLeftIt) {
    const auto setStatus = [](World& w, ItemStatus status) {
        ASSERT_TRUE(w.here->repo->updateItem(w.items[2], ItemPatch{.status = status}));
    };
    const auto setPriority = [](World& w, ItemPriority priority) {
        ASSERT_TRUE(w.here->repo->updateItem(w.items[2], ItemPatch{.priority = priority}));
    };
    // Offline, a change of the item, 48 edits of others, and the change taken back: the last goes
    // with the outbox's last leaf.
    const auto takenBack = [](std::function<void(World&)> change, std::function<void(World&)> back) {
        return [change, back](World& w) {
            change(w);
            for (int i = 0; i < 48; ++i)
                w.rebody(*w.here, 3 + i % 17, "Isi lain " + std::to_string(i) + std::string(120, 'y'));
            back(w);
        };
    };
    const auto lastOutboxLeaf = [](const std::string& path) {
        return leafPagesOf(path, "sync_outbox").size() >= 3 && damageLeavesOf(path, "sync_outbox", {-1}) > 0;
    };
    const auto removal = [](World& w) { ASSERT_TRUE(w.here->repo->deleteItem(w.items[2])); };
    const auto restore = [](World& w) { ASSERT_TRUE(w.here->repo->restoreItem(w.items[2])); };
    const auto done = [&](World& w) { setStatus(w, ItemStatus::done); };
    const auto todo = [&](World& w) { setStatus(w, ItemStatus::todo); };
    const std::vector<std::string> asMade{"Rapat 2", "todo", "normal"};
    const struct {
        const char* name;
        std::function<void(World&)> before;
        std::function<bool(const std::string&)> damage;
        // Title, or "(removed)", status and priority.
        std::vector<std::string> held;
        // The change taken back was lost: run with each form of the Host PC's answers.
        bool everyForm = false;
        // Then the item's body edited, that commit lost with the log's end, and a second recovery:
        // every page is read as the commit before it left it, the row as the outbox.
        bool thenLastCommitLost = false;
        // The item's waiting changes the damage takes.
        std::int64_t lost = 1;
    } cases[] = {
        {"done and back, the sync state damaged",
         [&](World& w) {
             done(w);
             todo(w);
         },
         [](const std::string& path) { return damagePagesOf(path, "sync_state") > 0; }, asMade},
        {"removed and restored, the sync state damaged",
         [&](World& w) {
             removal(w);
             restore(w);
         },
         [](const std::string& path) { return damagePagesOf(path, "sync_state") > 0; }, asMade},
        // The last change lost with its leaf: the row still holds it, and the comparison sends it.
        {"done, back and done again, the last lost with the outbox's last leaf",
         [&](World& w) {
             done(w);
             todo(w);
             w.makeItems(4);
             done(w);
         },
         lastOutboxLeaf, {"Rapat 2", "done", "normal"}},
        {"removed, edits of others, restored", takenBack(removal, restore), lastOutboxLeaf, asMade, true},
        {"done, edits of others, back to do", takenBack(done, todo), lastOutboxLeaf, asMade, true},
        {"high, edits of others, back to normal",
         takenBack([&](World& w) { setPriority(w, ItemPriority::high); },
                   [&](World& w) { setPriority(w, ItemPriority::normal); }),
         lastOutboxLeaf, asMade, true},
        {"done, edits of others, back to do, then a commit lost with the log's end", takenBack(done, todo),
         lastOutboxLeaf, asMade, true, true},
        {"retitled, edits of others, its title back",
         takenBack([](World& w) { w.retitle(*w.here, 2, "Bayar pajak"); },
                   [](World& w) { w.retitle(*w.here, 2, "Rapat 2"); }),
         lastOutboxLeaf, asMade, true},
        // Done, and back to do while the push of done waits for its reply: the acknowledgement
        // raises the row's version, and the pull brings done back over the waiting change. The user
        // sets it to do and done again, which the outbox's last leaf loses: the task stays done.
        {"done, back to do while its push waits, done again after edits of others, the last two lost",
         [&](World& w) {
             done(w);
             w.host.script("POST", "/api/v1/sync/push", FakeHostPc::Reply::inMemory().whileWaiting([&w, todo] {
                 todo(w);
             }));
             w.sync(*w.here);
             takenBack([](World&) {},
                       [&](World& w) {
                           todo(w);
                           done(w);
                       })(w);
         },
         lastOutboxLeaf, {"Rapat 2", "done", "normal"}, true, false, 2},
        // The Host PC's version is then newer than the file's: the removal taken back still goes
        // no more.
        {"removed, edits of others, restored, retitled there",
         [&](World& w) {
             w.retitle(*w.other, 2, "Judul di sana");
             w.sync(*w.other);
             takenBack(removal, restore)(w);
         },
         lastOutboxLeaf, {"Judul di sana", "todo", "normal"}, true},
    };
    for (const auto& c : cases)
        for (const auto& [form, hostForm] : c.everyForm ? everyHostForm() : defaultHostForm()) {
            SCOPED_TRACE(std::string(c.name) + ", " + form);
            World w(0, 0, hostForm);
            c.before(w);
            if (::testing::Test::HasFatalFailure()) return;
            const std::string id = w.items[2];
            const auto waitingOfIt = [&] {
                return w.here->db->queryOne("SELECT COUNT(*) AS n FROM sync_outbox WHERE record_id = ?", {id})
                    ->intOrZero("n");
            };
            const std::int64_t waiting = waitingOfIt();
            *w.now += hour;
            w.here->db->close();
            ASSERT_TRUE(c.damage(w.path));
            EXPECT_TRUE(w.recover().firstSyncCompares);
            // Of a change taken back, the change is still waiting and the taking back is lost.
            if (c.everyForm) {
                ASSERT_EQ(waitingOfIt(), waiting - c.lost);
            }
            if (c.thenLastCommitLost) {
                w.rebody(*w.here, 2, "Isi yang hilang");
                const std::string inUse = (w.dir / "in-use.db").string();
                copyInUse(w.path, inUse);
                w.here->db->close();
                w.path = inUse;
                const auto frames = logFramesOf(inUse + "-wal");
                ASSERT_TRUE(!frames.empty() && frames.back().commit);
                std::filesystem::resize_file(inUse + "-wal", frames.back().offset);
                EXPECT_TRUE(w.recover().firstSyncCompares);
            }
            w.pushesAtRecovery = w.host.requests("POST", "/api/v1/sync/push").size();
            for (Device* device : {w.here.get(), w.other.get()})
                w.sync(*device);

            EXPECT_EQ(w.pushedTwice(w.pushesAtRecovery), std::vector<std::string>{});
            const auto heldBy = [&](Device& device) {
                const auto row = device.db->queryOne("SELECT status, priority FROM items WHERE id = ?", {id});
                return std::vector<std::string>{device.titleOf("items", id), row->stringOrEmpty("status"),
                                                row->stringOrEmpty("priority")};
            };
            const json host = w.host.record("items", id).value_or(json::object());
            EXPECT_EQ(heldBy(*w.here), c.held);
            EXPECT_EQ((std::vector<std::string>{hostTitleOf(w.host, "items", id), host.value("status", ""),
                                                host.value("priority", "")}),
                      c.held);
            EXPECT_EQ(heldBy(*w.other), c.held);
        }
}

// An item made here whose row was lost with the sync state comes back from the search index and
// goes as new, when it was done at its default; its waiting changes follow, and of them only what
// the creation, or a change before it, does not hold already goes.
TEST(RecoveryThenSync, AnItemBackFromTheIndexSendsEachWaitingValueOnce) {
    World w(0, 0);
    const std::string made = w.here->repo
                                 ->createItem("Belanja", "Belanja", ItemKind::task, ItemStatus::todo,
                                              ItemPriority::normal, std::string(300, 'x'))
                                 .id;
    ASSERT_TRUE(w.here->repo->setItemDate(made, "2026-02-01"));
    ASSERT_TRUE(w.here->repo->updateItem(made, ItemPatch{.status = ItemStatus::done}));
    *w.now += hour;
    w.here->db->close();
    ASSERT_GT(damageLeavesOf(w.path, "items", {-1}), 0);
    ASSERT_GT(damagePagesOf(w.path, "sync_state"), 0);
    EXPECT_TRUE(w.recover().firstSyncCompares);
    ASSERT_TRUE(w.here->db->queryOne("SELECT 1 FROM sync_recheck WHERE id = ?", {"index/items/" + made}));
    w.pushesAtRecovery = w.host.requests("POST", "/api/v1/sync/push").size();
    for (Device* device : {w.here.get(), w.other.get()})
        w.sync(*device);

    EXPECT_EQ(w.pushedTwice(w.pushesAtRecovery), std::vector<std::string>{});
    const auto held = [&](Device& device) {
        const auto row = device.db->queryOne("SELECT * FROM items WHERE id = ?", {made});
        return row ? std::vector<std::string>{row->stringOrEmpty("title"), row->stringOrEmpty("target_date"),
                                              row->stringOrEmpty("status"),
                                              row->stringOrEmpty("completed_at").empty() ? "open"
                                                                                         : "completed"}
                   : std::vector<std::string>{};
    };
    const json host = w.host.record("items", made).value_or(json::object());
    const std::vector<std::string> expected{"Belanja", "2026-02-01", "done", "completed"};
    EXPECT_EQ(held(*w.here), expected);
    EXPECT_EQ(held(*w.other), expected);
    EXPECT_EQ((std::vector<std::string>{host.value("title", ""), host.value("target_date", ""),
                                        host.value("status", ""),
                                        host.value("completed_at", json()).is_null() ? "open" : "completed"}),
              expected);
}

// The comparison a recovery asked for still waits after a second recovery that finds nothing
// damaged: the mark is one of the file's rows like any other, and the creations it stands for
// reach everyone.
TEST(RecoveryThenSync, AMarkOutlivesARecoveryThatFindsTheFileSound) {
    World w(0, 0);
    w.makeItems(2);
    w.here->db->close();
    ASSERT_GT(damagePagesOf(w.path, "sync_outbox"), 0);
    ASSERT_TRUE(w.recover().firstSyncCompares);
    const auto mark = [&] {
        const auto row = w.here->db->queryOne("SELECT detail FROM sync_recheck WHERE id = 'mark'");
        return row ? row->stringOrEmpty("detail") : std::string("(none)");
    };
    const std::string first = mark();
    EXPECT_TRUE(w.recover().firstSyncCompares);
    EXPECT_EQ(mark(), first);
    for (Device* device : {w.here.get(), w.other.get()})
        w.sync(*device);
    w.expectMadeEverywhere();
}

// What the comparison needs to know outlives the loss of the page it is kept on, before the first
// sync and through a second recovery; where both of its copies are lost, the text made here is kept
// beside the Host PC's rather than pulled over.
TEST(RecoveryThenSync, AMarkOutlivesTheLossOfItsPage) {
    const struct {
        const char* name;
        std::vector<const char*> damaged;
        bool keptBeside;
    } cases[] = {
        {"the mark's page", {"sync_recheck"}, false},
        {"its copy's page", {"sync_recheck_copy"}, false},
        {"both", {"sync_recheck", "sync_recheck_copy"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w(0, 0);
        w.retitle(*w.here, 5, "Rapat Senin");
        const std::string ticket =
            w.here->repo->createItem("Beli tiket", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal)
                .id;
        w.here->db->close();
        ASSERT_GT(damagePagesOf(w.path, "sync_outbox"), 0);
        ASSERT_TRUE(w.recover().firstSyncCompares);
        w.here->db->close();
        for (const char* table : c.damaged)
            ASSERT_GT(damagePagesOf(w.path, table), 0) << table;
        EXPECT_TRUE(w.recover().firstSyncCompares);
        w.pushesAtRecovery = w.host.requests("POST", "/api/v1/sync/push").size();
        for (Device* device : {w.here.get(), w.other.get(), w.here.get()})
            w.sync(*device);

        EXPECT_EQ(w.titles(ticket), everywhere("Beli tiket"));
        const std::string copy = QuilletRepository::conflictCopyTitle("Rapat Senin");
        const auto copies = [&](Device& device) {
            return device.db
                ->queryOne("SELECT COUNT(*) AS n FROM items WHERE title = ? AND deleted_at IS NULL", {copy})
                ->intOrZero("n");
        };
        if (c.keptBeside) {
            EXPECT_EQ(w.titles(w.items[5]), everywhere("Rapat 5"));
            EXPECT_EQ(copies(*w.here), 1);
            EXPECT_EQ(copies(*w.other), 1);
        } else {
            EXPECT_EQ(w.titles(w.items[5]), everywhere("Rapat Senin"));
            EXPECT_EQ(copies(*w.here), 0);
        }
        EXPECT_EQ(w.pushedTwice(w.pushesAtRecovery), std::vector<std::string>{});
    }
}

// A commit of the log lost where nothing tells which page it wrote leaves the comparison's mark as
// the recovery wrote it: a recovery writes its mark into the file itself, and a later commit only
// changes or drops it. A change made after the recovery then still goes where a second recovery
// loses the outbox, and is not kept beside the Host PC's version as another device's might be.
TEST(RecoveryThenSync, AChangeAfterALostCommitOfTheLogStillGoes) {
    const struct {
        const char* name;
        std::function<bool(const std::string& logPath)> damage;
    } cases[] = {
        {"a frame zeroed, a later commit writing its page again",
         [](const std::string& log) {
             const auto frame = frameWrittenAgain(log);
             return frame && writeBytesAt(log, frame->offset, std::string(24 + 4096, '\0'));
         }},
        {"the log cut where its last commit's frame starts",
         [](const std::string& log) {
             const auto frames = logFramesOf(log);
             if (frames.empty() || !frames.back().commit) return false;
             std::filesystem::resize_file(log, frames.back().offset);
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w(0, 0);
        w.retitle(*w.here, 5, "Rapat Senin");
        const std::string inUse = (w.dir / "in-use.db").string();
        copyInUse(w.path, inUse);
        w.here->db->close();
        w.path = inUse;
        ASSERT_TRUE(c.damage(inUse + "-wal"));
        ASSERT_TRUE(w.recover().firstSyncCompares);
        w.retitle(*w.here, 6, "Rapat Selasa");
        w.here->db->close();
        ASSERT_GT(damagePagesOf(w.path, "sync_outbox"), 0);
        ASSERT_TRUE(w.recover().firstSyncCompares);
        w.pushesAtRecovery = w.host.requests("POST", "/api/v1/sync/push").size();
        for (Device* device : {w.here.get(), w.other.get(), w.here.get()})
            w.sync(*device);

        EXPECT_EQ(w.titles(w.items[6]), everywhere("Rapat Selasa"));
        EXPECT_EQ(w.pushedTwice(w.pushesAtRecovery), std::vector<std::string>{});
    }
}

// A file that never synced sends the categories it starts with only where an item names one.
TEST(RecoveryThenSync, AFileThatNeverSyncedSendsNoCategoryNoItemNames) {
    TempDir dir;
    FakeHostPc host;
    const auto now = std::make_shared<Instant>(start);
    const std::string path = (dir / "this.db").string();
    {
        Device here(path, now);
        for (int i = 0; i < 3; ++i)
            here.repo->createItem("Rapat " + std::to_string(i), "Rapat", ItemKind::task, ItemStatus::todo,
                                  ItemPriority::normal, std::string(300, 'x'));
        here.db->close();
    }
    ASSERT_GT(damagePagesOf(path, "sync_outbox"), 0);
    const std::string recovered = (dir / "recovered.db").string();
    recoverOrStop(path, recovered);
    Device here(recovered, now);
    ASSERT_TRUE(here.sync(host, dir).ok);
    EXPECT_EQ(host.records("items").size(), 3u);
    EXPECT_EQ(host.records("categories").size(), 0u);
}

// A reply that is no page while the Host PC's records are read for the comparison fails the sync:
// compared with part of them, every record not yet read would go as new, over other devices' edits.
TEST(RecoveryThenSync, APageThatDoesNotReadFailsTheComparison) {
    World w(0, 0);
    w.retitle(*w.other, 3, "Judul di sana");
    w.sync(*w.other);
    w.retitle(*w.here, 5, "Plan v2");
    w.here->db->close();
    ASSERT_GT(damagePagesOf(w.path, "sync_outbox"), 0);
    w.recover();
    w.host.script("GET", "/api/v1/sync/pull", FakeHostPc::Reply::answer(200, "<html>busy</html>"));
    EXPECT_FALSE(w.here->sync(w.host, w.dir).ok);
    for (Device* device : {w.here.get(), w.other.get()})
        w.sync(*device);
    EXPECT_EQ(w.titles(w.items[3]), everywhere("Judul di sana"));
    EXPECT_EQ(w.titles(w.items[5]), everywhere("Plan v2"));
}

} // namespace
} // namespace quillet
