/*
 * Applies pages of remote changes to a test database and checks the rows, outbox entries and log
 * lines that remain. Tests seed local rows with direct SQL, pass a page to applyRemoteChanges and
 * read the rows back; its return value counts the records applied, so a skipped record shows as a
 * lower count while the rest of the page still goes in. Several tests apply a second page on top
 * of the first, so the order of their steps matters. The clock is fixed, which lets filled-in
 * timestamps be compared exactly.
 */
#include "quillet/records.h"
#include "quillet/repository.h"
#include "support/repository_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

using nlohmann::json;
using namespace quillet;

namespace {

// Seconds since 1970 in UTC; kNowISO is the same moment as stored text, so the two have to change
// together.
constexpr Instant kNow = 1741600000.0;
const std::string kNowISO = "2025-03-10T09:46:40.000Z";

json change(const std::string& table, json record, std::optional<json> seq = std::nullopt) {
    json c = {{"table_name", table}, {"record", std::move(record)}};
    if (seq) c["server_seq"] = *seq;
    return c;
}

json item(const std::string& id, const std::string& title = "T") {
    return {{"id", id},
            {"title", title},
            {"created_at", "2025-01-01T00:00:00.000Z"},
            {"updated_at", "2025-01-02T00:00:00.000Z"}};
}

class RepositoryApplyRemote : public quillet::testing::RepositoryFixture {
protected:
    RepositoryApplyRemote() : RepositoryFixture(kNow, "UTC") {}

    void localItem(const std::string& id, const std::string& deletedAt = "") {
        // The title 'local' shows later whether a remote record replaced it. An empty deletedAt is
        // stored as NULL, which marks a live row, not as an empty text.
        db->execute("INSERT INTO items (id, title, created_at, updated_at, deleted_at) VALUES (?, 'local', "
                    "'2024-01-01T00:00:00.000Z', 'u', ?)",
                    {id, deletedAt.empty() ? SQLValue() : SQLValue(deletedAt)});
    }
    void localGoal(const std::string& id) {
        db->execute("INSERT INTO goals (id, title, created_at, updated_at) VALUES (?, 'G', 'c', 'u')", {id});
    }
    void localLink(const std::string& id, const std::string& item, const std::string& goal) {
        db->execute("INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES (?, ?, ?, 'u')",
                    {id, item, goal});
    }
};

} // namespace

TEST_F(RepositoryApplyRemote, ParentsComeFirstAndUnknownTablesAreSkipped) {
    // The link comes first in the list and has the lowest sequence of the three valid changes, yet
    // it needs both its item and its goal. Sorting by sequence alone would reach it before its
    // parents and skip it.
    std::vector<json> changes = {
        change("item_goals", {{"id", "l1"}, {"item_id", "i1"}, {"goal_id", "g1"}, {"updated_at", "u"}}, 5),
        change("items", item("i1"), 9),
        change("goals", {{"id", "g1"}, {"title", "Goal"}}, 7),
        change("sync_state", {{"id", "1"}}, 1),
        change("Goals", {{"id", "g2"}, {"title", "Case"}}, 1),
    };
    // The three are the item, the goal and the link; "Goals" is refused because table names are
    // matched by case.
    EXPECT_EQ(repo.applyRemoteChanges(changes), 3);
    EXPECT_TRUE(findRow("item_goals", "l1"));
    EXPECT_FALSE(findRow("goals", "g2"));
}

TEST_F(RepositoryApplyRemote, EqualSequencesKeepListOrderAndRecordsTakeTheChangeSequence) {
    // All three changes count as applied, but the later of the two with sequence 3 must win, and
    // the one without a sequence must not win although it stands last.
    EXPECT_EQ(repo.applyRemoteChanges({change("items", item("i1", "first"), 3),
                                       change("items", item("i1", "second"), 3),
                                       change("items", item("i1", "unsequenced"))}),
              3);
    auto stored = findRow("items", "i1");
    EXPECT_EQ(stored->stringOrEmpty("title"), "second");
    EXPECT_EQ(stored->intOrZero("server_seq"), 3);

    auto noSeq = item("i2");
    // The record has no sequence of its own, so the row takes 41 from the change around it.
    repo.applyRemoteChanges({change("items", noSeq, 41)});
    EXPECT_EQ(findRow("items", "i2")->intOrZero("server_seq"), 41);
}

TEST_F(RepositoryApplyRemote, CategoryGuard) {
    db->execute("INSERT INTO categories (id, name, created_at, updated_at, deleted_at) VALUES ('dead', 'd', "
                "'c', 'u', 'x')");
    // An unknown or empty category is stored as NULL and the item is still applied, while a
    // category marked deleted keeps its reference because its row exists. The last id is not
    // inserted by this test, so its row has to be in the database from the start.
    struct Case {
        json category;
        SQLValue stored;
    } cases[] = {
        {"missing-category", SQLValue()},
        {"dead", SQLValue("dead")},
        {"", SQLValue()}, // an empty reference is no reference
        {"01900000-0000-7000-8000-000000000003", SQLValue("01900000-0000-7000-8000-000000000003")},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto record = item("c" + std::to_string(n++));
        record["category_id"] = c.category;
        EXPECT_EQ(repo.applyRemoteChanges({change("items", record, 1)}), 1) << c.category;
        EXPECT_EQ(findRow("items", record["id"])->values.at("category_id"), c.stored) << c.category;
    }
}

TEST_F(RepositoryApplyRemote, LinksNeedTheirRowsAndReplaceOtherLiveLinks) {
    localItem("i1");
    localItem("dead", "2025-01-01T00:00:00.000Z");
    localGoal("g1");
    localLink("L1", "i1", "g1");

    json live = {
        {"id", "L2"}, {"item_id", "i1"}, {"goal_id", "g1"}, {"updated_at", "T2"}, {"deleted_at", nullptr}};
    json missingItem = {{"id", "L3"}, {"item_id", "nope"}, {"goal_id", "g1"}, {"updated_at", "T"}};
    json missingGoal = {{"id", "L4"}, {"item_id", "i1"}, {"goal_id", "nope"}, {"updated_at", "T"}};
    json deadItem = {{"id", "L5"}, {"item_id", "dead"}, {"goal_id", "g1"}, {"updated_at", "T"}};
    // The two applied links are L2 and L5. L3 and L4 name a row that does not exist, whereas L5
    // names an item that is marked deleted but still stored, which is enough.
    EXPECT_EQ(
        repo.applyRemoteChanges({change("item_goals", live, 2), change("item_goals", missingItem, 3),
                                 change("item_goals", missingGoal, 4), change("item_goals", deadItem, 5)}),
        2);
    auto l1 = findRow("item_goals", "L1");
    // The replaced link is dated with the update time of the link that replaced it, not with the
    // clock.
    EXPECT_EQ(l1->stringOrEmpty("deleted_at"), "T2");
    EXPECT_EQ(l1->stringOrEmpty("updated_at"), "T2");
    EXPECT_TRUE(findRow("item_goals", "L2"));
    EXPECT_FALSE(findRow("item_goals", "L3"));
    EXPECT_FALSE(findRow("item_goals", "L4"));
    EXPECT_TRUE(findRow("item_goals", "L5"));

    // A tombstone touches no other link; the same id as the live link updates it in place.
    json tombstone = {
        {"id", "L9"}, {"item_id", "i1"}, {"goal_id", "g1"}, {"updated_at", "T3"}, {"deleted_at", "T3"}};
    json same = {{"id", "L2"}, {"item_id", "i1"}, {"goal_id", "g1"}, {"updated_at", "T4"}};
    EXPECT_EQ(repo.applyRemoteChanges({change("item_goals", tombstone, 6), change("item_goals", same, 7)}),
              2);
    auto l2 = findRow("item_goals", "L2");
    EXPECT_TRUE(l2->values.at("deleted_at").isNull());
    EXPECT_EQ(l2->stringOrEmpty("updated_at"), "T4");
}

// Two live links of one pair end with the same one on every device, and the Host PC is told of
// the other's removal; a link's old live state brings back nothing.
TEST_F(RepositoryApplyRemote, LiveLinksOfOnePairSettleTheSameWayEverywhere) {
    struct Case {
        const char* name;
        const char* local;      // the live local link of the pair, server_seq 4, updated "TL"
        const char* storedGone; // a removed local link of the pair, or ""
        std::vector<json> page; // item_goals changes
        const char* live;       // the link live afterwards
        const char* gone;       // the other link, removed with deleted_at and updated_at equal
        const char* goneAt;
        std::vector<std::pair<std::string, std::int64_t>> sent; // outbox: record id, base seq
    };
    auto link = [](const char* id, const char* updatedAt, json deletedAt = nullptr) {
        return json{{"id", id},
                    {"item_id", "i1"},
                    {"goal_id", "g1"},
                    {"updated_at", updatedAt},
                    {"deleted_at", deletedAt}};
    };
    // When two live links meet, the greater id stays, whichever side it came from, so devices
    // agree without talking to each other. The loser is removed at the winner's update time: L1 at
    // "T2" when L2 arrives, or at "TL" when L2 was the local one. The removal is sent with the
    // loser's last known sequence as its base, 4 from the stored row in the first case and 7 from
    // the change in the second.
    const Case cases[] = {
        {"incoming link with the greater id wins", "L1", "", {change("item_goals", link("L2", "T2"), 7)},
         "L2", "L1", "T2", {{"L1", 4}}},
        {"local link with the greater id wins", "L2", "", {change("item_goals", link("L1", "T1"), 7)},
         "L2", "L1", "TL", {{"L1", 7}}},
        {"replayed creation of a link stored as removed", "L1", "L2",
         {change("item_goals", link("L2", "T2"), 3)}, "L1", "L2", "TG", {}},
        {"creation and removal in one page", "L1", "",
         {change("item_goals", link("L2", "T2"), 5),
          change("item_goals", {{"id", "L2"}, {"deleted_at", "T3"}, {"updated_at", "T3"}}, 6)},
         "L1", "L2", "T3", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The links and the outbox start empty for each case, while the item and goal from the
        // first pass stay and are not inserted again.
        db->execute("DELETE FROM item_goals");
        db->execute("DELETE FROM sync_outbox");
        if (!findRow("items", "i1")) {
            localItem("i1");
            localGoal("g1");
        }
        db->execute(
            "INSERT INTO item_goals (id, item_id, goal_id, updated_at, server_seq) VALUES (?, 'i1', 'g1', 'TL', 4)",
            {std::string(c.local)});
        if (*c.storedGone)
            db->execute("INSERT INTO item_goals (id, item_id, goal_id, updated_at, deleted_at, server_seq) VALUES "
                        "(?, 'i1', 'g1', 'TG', 'TG', 6)",
                        {std::string(c.storedGone)});
        // The last two cases must send nothing. A creation with sequence 3 is older than the
        // stored removal with sequence 6, so L2 stays removed at "TG". A link created at 5 and
        // removed at 6 within one page must not cost L1 its place, and the Host PC already knows
        // of that removal.
        repo.applyRemoteChanges(c.page);

        auto live = findRow("item_goals", c.live);
        ASSERT_TRUE(live);
        EXPECT_TRUE(live->values.at("deleted_at").isNull());
        auto gone = findRow("item_goals", c.gone);
        ASSERT_TRUE(gone);
        EXPECT_EQ(gone->stringOrEmpty("deleted_at"), c.goneAt);
        EXPECT_EQ(gone->stringOrEmpty("updated_at"), c.goneAt);
        const auto sent = outbox("item_goals");
        ASSERT_EQ(sent.size(), c.sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].recordId, c.sent[i].first);
            EXPECT_EQ(sent[i].baseServerSeq, c.sent[i].second);
            // The payload is compared whole, so a removal carries these three keys and nothing
            // more.
            EXPECT_EQ(sent[i].payload,
                      (json{{"id", c.sent[i].first}, {"deleted_at", c.goneAt}, {"updated_at", c.goneAt}}));
        }
    }
}

// A removed file's edit never reaches the Host PC, so its record follows the Host PC's.
TEST_F(RepositoryApplyRemote, ARemovedFileTakesTheHostsHashEvenWithALocalEdit) {
    localItem("i1");
    db->execute(
        "INSERT INTO attachments (id, item_id, file_name, sha256, size_bytes, dirty_local, local_cache_path, "
        "created_at, updated_at, deleted_at) VALUES "
        "('gone', 'i1', 'a.txt', 'localhash', 10, 1, '/cache/gone_a.txt', 'c', 'u', 'D'), "
        "('going', 'i1', 'b.txt', 'localhash', 10, 1, '/cache/going_b.txt', 'c', 'u', NULL)");
    // A log of writes brings a removal as the columns it wrote: the bytes it names are those the
    // Host PC named last.
    db->execute(
        "INSERT INTO attachments (id, item_id, file_name, sha256, size_bytes, dirty_local, local_cache_path, "
        "host_sha256, host_size_bytes, created_at, updated_at) VALUES "
        "('bare', 'i1', 'c.txt', 'localhash', 10, 1, '/cache/bare_c.txt', 'remote', 99, 'c', 'u')");
    // The first two records name the hash and size themselves. The third names no bytes at all, so
    // its row falls back to the stored host_sha256 and host_size_bytes, "remote" and 99.
    EXPECT_EQ(repo.applyRemoteChanges(
                  {change("attachments", {{"id", "gone"}, {"sha256", "remote"}, {"size_bytes", 99}}, 1),
                   change("attachments",
                          {{"id", "going"}, {"sha256", "remote"}, {"size_bytes", 99}, {"deleted_at", "D"}}, 2),
                   change("attachments", {{"id", "bare"}, {"deleted_at", "D"}, {"updated_at", "D"}}, 3)}),
              3);
    for (const char* id : {"gone", "going", "bare"}) {
        auto row = findRow("attachments", id);
        EXPECT_EQ(row->stringOrEmpty("sha256"), "remote") << id;
        EXPECT_EQ(row->intOrZero("size_bytes"), 99) << id;
        // The hash and size are replaced, but the mark of a local edit is left alone.
        EXPECT_EQ(row->intOrZero("dirty_local"), 1) << id;
    }
}

TEST_F(RepositoryApplyRemote, RemovingAFileWithAnUnsentEditTakesTheHostsLastHash) {
    localItem("i1");
    db->execute(
        "INSERT INTO attachments (id, item_id, file_name, sha256, size_bytes, dirty_local, local_cache_path, "
        "created_at, updated_at) VALUES "
        "('told', 'i1', 'a.txt', 'localhash', 10, 1, '/cache/told_a.txt', 'c', 'u'), "
        "('untold', 'i1', 'b.txt', 'localhash', 10, 1, '/cache/untold_b.txt', 'c', 'u'), "
        "('clean', 'i1', 'c.txt', 'cleanhash', 12, 0, '/cache/clean_c.txt', 'c', 'u')");
    // The Host PC names its bytes while the edit waits; a later record leaves them out.
    ASSERT_EQ(repo.applyRemoteChanges({change("attachments", {{"id", "told"}, {"sha256", "host"}, {"size_bytes", 7}}, 1),
                                       change("attachments", {{"id", "told"}, {"updated_at", "T"}}, 2),
                                       change("attachments", {{"id", "clean"}, {"sha256", "cleanhash"}}, 3)}),
              3);
    // While the file is live the edit keeps its own hash, and the Host PC's "host" and 7 are
    // remembered aside until the removal needs them.
    EXPECT_EQ(findRow("attachments", "told")->stringOrEmpty("sha256"), "localhash");

    struct Case {
        const char* id;
        const char* sha256;
        std::int64_t size;
    };
    // "told" falls back to what the Host PC last named, even though the record after that named no
    // hash. No record named bytes for "untold", so it keeps its local hash and 10; "clean" has no
    // edit to give up.
    for (const Case& c : {Case{"told", "host", 7}, Case{"untold", "localhash", 10}, Case{"clean", "cleanhash", 12}}) {
        repo.deleteAttachment(c.id);
        auto row = findRow("attachments", c.id);
        EXPECT_FALSE(row->stringOrEmpty("deleted_at").empty()) << c.id;
        EXPECT_EQ(row->stringOrEmpty("sha256"), c.sha256) << c.id;
        EXPECT_EQ(row->intOrZero("size_bytes"), c.size) << c.id;
    }
}

TEST_F(RepositoryApplyRemote, AttachmentsKeepTheirLocalCopy) {
    localItem("i1");
    // The two rows differ in the dirty flag, which decides whether a remote hash and size may
    // replace the stored ones.
    db->execute(
        "INSERT INTO attachments (id, item_id, file_name, sha256, size_bytes, dirty_local, local_cache_path, "
        "synced_sha256, created_at, updated_at) VALUES "
        "('dirty', 'i1', 'a.txt', 'localhash', 10, 1, '/cache/dirty_a.txt', 'old', 'c', 'u'), "
        "('clean', 'i1', 'b.txt', 'localhash', 10, 0, '/cache/clean_b.txt', 'old', 'c', 'u')");
    // local_cache_path describes this device's disk, so the value in the record must not reach the
    // row.
    auto remote = [](const std::string& id) {
        return json{{"id", id},           {"item_id", "i1"},  {"file_name", "new.txt"},
                    {"sha256", "remote"}, {"size_bytes", 99}, {"local_cache_path", "/evil"},
                    {"minio_key", "k"},   {"updated_at", "T"}};
    };
    EXPECT_EQ(repo.applyRemoteChanges({change("attachments", remote("dirty"), 1),
                                       change("attachments", remote("clean"), 2),
                                       change("attachments", remote("new"), 3)}),
              3);
    auto dirty = findRow("attachments", "dirty");
    EXPECT_EQ(dirty->stringOrEmpty("sha256"), "localhash");
    EXPECT_EQ(dirty->intOrZero("size_bytes"), 10);
    EXPECT_EQ(dirty->stringOrEmpty("local_cache_path"), "/cache/dirty_a.txt");
    // The edit shields the hash and size, not the whole row: the new file name is taken.
    EXPECT_EQ(dirty->stringOrEmpty("file_name"), "new.txt");
    EXPECT_EQ(dirty->stringOrEmpty("synced_sha256"), "old");
    auto clean = findRow("attachments", "clean");
    EXPECT_EQ(clean->stringOrEmpty("sha256"), "remote");
    EXPECT_EQ(clean->intOrZero("size_bytes"), 99);
    // The path stays although the hash is now the remote one, so a path by itself does not tell
    // that the local copy is current.
    EXPECT_EQ(clean->stringOrEmpty("local_cache_path"), "/cache/clean_b.txt");
    auto fresh = findRow("attachments", "new");
    EXPECT_EQ(fresh->stringOrEmpty("local_cache_path"), "");
    EXPECT_EQ(fresh->stringOrEmpty("synced_sha256"), "");
    EXPECT_EQ(fresh->intOrZero("dirty_local"), 0);
}

TEST_F(RepositoryApplyRemote, MissingTimestampsAreFilledWithoutRewritingCreation) {
    repo.applyRemoteChanges({change("goals", {{"id", "g1"}, {"title", "G"}}, 1)});
    auto inserted = findRow("goals", "g1");
    EXPECT_EQ(inserted->stringOrEmpty("created_at"), kNowISO);
    EXPECT_EQ(inserted->stringOrEmpty("updated_at"), kNowISO);

    localGoal("g2");
    // An update fills in updated_at but leaves the stored created_at, since filling that too would
    // move the goal's creation to the present.
    repo.applyRemoteChanges({change("goals", {{"id", "g2"}, {"title", "G2"}}, 2)});
    EXPECT_EQ(findRow("goals", "g2")->stringOrEmpty("created_at"), "c");
    EXPECT_EQ(findRow("goals", "g2")->stringOrEmpty("updated_at"), kNowISO);

    // An empty creation time counts as missing, and the record's own update time is preferred to
    // the clock.
    repo.applyRemoteChanges(
        {change("goals", {{"id", "g3"}, {"title", "G"}, {"created_at", ""}, {"updated_at", "T"}}, 3)});
    EXPECT_EQ(findRow("goals", "g3")->stringOrEmpty("created_at"), "T");

    // An item record without a creation time keeps the stored one; with one it replaces it.
    localItem("i1");
    json noCreated = {{"id", "i1"}, {"title", "remote"}, {"updated_at", "2025-03-01T00:00:00.000Z"}};
    repo.applyRemoteChanges({change("items", noCreated, 4)});
    EXPECT_EQ(findRow("items", "i1")->stringOrEmpty("created_at"), "2024-01-01T00:00:00.000Z");
    EXPECT_EQ(findRow("items", "i1")->stringOrEmpty("title"), "remote");
    repo.applyRemoteChanges({change("items", item("i1"), 5)});
    EXPECT_EQ(findRow("items", "i1")->stringOrEmpty("created_at"), "2025-01-01T00:00:00.000Z");
}

TEST_F(RepositoryApplyRemote, ARejectedRecordIsSkippedAndTheRestApplied) {
    auto bad = item("bad");
    bad["status"] = "later";
    auto nullSeq = item("nullseq");
    // A null written into the record is not filled from the change, unlike a sequence that is left
    // out, so this record is refused.
    nullSeq["server_seq"] = nullptr;
    EXPECT_EQ(repo.applyRemoteChanges({change("items", item("good1"), 1), change("items", bad, 2),
                                       change("items", nullSeq, 3), change("items", item("good2"), 4)}),
              2);
    EXPECT_TRUE(findRow("items", "good1"));
    // good2 has the highest sequence, so it shows that the two refusals before it did not end the
    // page.
    EXPECT_TRUE(findRow("items", "good2"));
    EXPECT_FALSE(findRow("items", "bad"));
    EXPECT_FALSE(findRow("items", "nullseq"));
    // The full-text row of a skipped record is rolled back with it.
    EXPECT_EQ(db->queryOne("SELECT COUNT(*) AS n FROM items_fts")->intOrZero("n"), 2);
    // The next page goes on.
    EXPECT_EQ(repo.applyRemoteChanges({change("items", item("good3"), 5)}), 1);
}

TEST_F(RepositoryApplyRemote, SkippedRecordsAreLoggedThroughTheSink) {
    std::vector<std::string> lines;
    repo.setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    auto bad = item("bad");
    bad["status"] = "later";
    EXPECT_EQ(repo.applyRemoteChanges({change("items", bad, 1), change("items", item("good"), 2)}), 1);
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 can match at the start alone, which makes this a prefix test; the
    // reason after the colon is left open.
    EXPECT_EQ(lines[0].rfind("[Quillet sync apply error] skipped items bad: ", 0), 0u) << lines[0];
    // Without a sink the line goes nowhere and the page still applies.
    repo.setLogSink(nullptr);
    EXPECT_EQ(repo.applyRemoteChanges({change("items", bad, 3)}), 0);
}

TEST_F(RepositoryApplyRemote, MalformedChangesAreSkipped) {
    // The faults in order: a record that is no object, an empty id, an id that is a number, no
    // table name, and a change that is no object. None may throw out of the call.
    std::vector<json> changes = {
        json{{"table_name", "items"}, {"record", "not an object"}},
        change("items", {{"id", ""}, {"title", "x"}}),
        change("items", {{"id", 7}, {"title", "x"}}),
        json{{"record", item("x")}},
        json::array(),
    };
    EXPECT_EQ(repo.applyRemoteChanges(changes), 0);
}

TEST_F(RepositoryApplyRemote, APartialRecordUpdatesAStoredRowAndIsSkippedForAnUnknownOne) {
    std::vector<std::string> lines;
    repo.setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    // A removal with just the id, the two times and the sequence; it has no title, which a new row
    // would need.
    const auto bareTombstone = [](const std::string& id) {
        return json{{"id", id}, {"deleted_at", "2025-03-09T00:00:00.000Z"}, {"updated_at", "2025-03-09T00:00:00.000Z"},
                    {"server_seq", 12}};
    };

    localItem("i1");
    EXPECT_EQ(repo.applyRemoteChanges({change("items", bareTombstone("i1"), 12)}), 1);
    const auto stored = row("items", "i1");
    EXPECT_EQ(stored.stringOrEmpty("deleted_at"), "2025-03-09T00:00:00.000Z");
    EXPECT_EQ(stored.intOrZero("server_seq"), 12);
    // Columns the record does not carry keep their stored values.
    EXPECT_EQ(stored.stringOrEmpty("title"), "local");
    EXPECT_EQ(stored.stringOrEmpty("created_at"), "2024-01-01T00:00:00.000Z");
    EXPECT_FALSE(repo.getItem("i1"));
    EXPECT_TRUE(lines.empty());

    // With no stored row to update, the record has to be inserted, and the missing title breaks
    // the NOT NULL rule. The database's own message is expected in the log line.
    EXPECT_EQ(repo.applyRemoteChanges({change("items", bareTombstone("unknown"), 13)}), 0);
    EXPECT_FALSE(findRow("items", "unknown"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[Quillet sync apply error] skipped items unknown: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("NOT NULL constraint failed: items.title"), std::string::npos) << lines[0];
}

TEST_F(RepositoryApplyRemote, ABareTombstoneOfAChildRowKeepsItsStoredParents) {
    localItem("i1");
    localGoal("g1");
    insertPerson("p1", "Ani");
    localLink("LG", "i1", "g1");
    db->execute("INSERT INTO item_people (id, item_id, person_id, updated_at) VALUES ('LP', 'i1', 'p1', 'u')");
    db->execute("INSERT INTO subtasks (id, item_id, title, updated_at) VALUES ('S', 'i1', 'step', 'u')");
    db->execute("INSERT INTO attachments (id, item_id, file_name, created_at, updated_at) VALUES ('A', 'i1', "
                "'a.txt', 'c', 'u')");

    // One seeded row per child table, removed by the same three-key record with sequences 21 to
    // 24.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"item_goals", "LG"}, {"item_people", "LP"}, {"subtasks", "S"}, {"attachments", "A"}};
    std::vector<json> changes;
    std::int64_t seq = 20;
    for (const auto& [table, id] : rows)
        changes.push_back(change(table, {{"id", id}, {"deleted_at", "D"}, {"updated_at", "D"}}, ++seq));
    // The same for rows this device never had: nothing tells which item they belong to.
    changes.push_back(change("item_goals", {{"id", "new"}, {"deleted_at", "D"}, {"updated_at", "D"}}, ++seq));
    changes.push_back(change("subtasks", {{"id", "new"}, {"deleted_at", "D"}, {"updated_at", "D"}}, ++seq));

    // The four are the seeded rows; the two records with id "new" have no stored row to take an
    // item_id from.
    EXPECT_EQ(repo.applyRemoteChanges(changes), 4);
    for (const auto& [table, id] : rows) {
        const auto stored = row(table, id);
        EXPECT_EQ(stored.stringOrEmpty("deleted_at"), "D") << table;
        // A record without item_id must not clear the stored one, or the child would lose its
        // item.
        EXPECT_EQ(stored.stringOrEmpty("item_id"), "i1") << table;
    }
    EXPECT_FALSE(findRow("item_goals", "new"));
    EXPECT_FALSE(findRow("subtasks", "new"));
}
