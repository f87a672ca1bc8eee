/*
 * Checks how applyRemoteChanges merges pulled rows into the local SQLite tables. Tests seed local
 * rows with direct SQL where they matter, hand over changes built by change(), and read the stored
 * columns back through row(). Googletest builds a new fixture for every test, so no rows carry
 * over, but the calls inside one test build on each other.
 */
#include <gtest/gtest.h>

#include "quillet/ids.h"
#include "quillet/repository.h"

namespace quillet {
namespace {

using nlohmann::json;

constexpr Instant fixedNow = 1735689600.0; // 2025-01-01T00:00:00Z

class RepositoryPull : public ::testing::Test {
protected:
    // Must stay declared before repo: members are initialised in declaration order, and repo takes
    // this pointer in its initialiser.
    std::shared_ptr<QuilletDatabase> db = std::make_shared<QuilletDatabase>(":memory:");
    QuilletRepository repo{db, Clock::fixed(fixedNow, "Asia/Jakarta")};
    const std::string now = QuilletIDs::utcNowISO(fixedNow);

    static json change(const std::string& table, json record,
                       std::optional<std::int64_t> seq = std::nullopt) {
        json c{{"table_name", table}, {"record", std::move(record)}};
        if (seq) c["server_seq"] = *seq;
        return c;
    }
    // Deleted rows are returned too, since deleted_at is not filtered; an empty result means the
    // id was not stored at all.
    std::optional<SQLRow> row(const std::string& table, const std::string& id) {
        return db->queryOne("SELECT * FROM " + table + " WHERE id = ?", {id});
    }
    void addItem(const std::string& id, const char* deletedAt = nullptr) {
        db->execute(
            "INSERT INTO items (id, title, created_at, updated_at, deleted_at) VALUES (?, 't', 'c', 'u', ?)",
            {id, deletedAt ? SQLValue(deletedAt) : SQLValue()});
    }
    void addGoal(const std::string& id) {
        db->execute("INSERT INTO goals (id, title, created_at, updated_at) VALUES (?, 'g', 'c', 'u')", {id});
    }
};

// The link l1 precedes its item and goal in the list, so it can only be stored if parents go in
// first. Four of the seven changes are skipped without an error: a table that is not synced, a
// table name in the wrong case, a record with no id and one that is not an object.
TEST_F(RepositoryPull, ParentsComeFirstWhateverTheListOrder) {
    const std::int64_t applied = repo.applyRemoteChanges({
        change("item_goals", {{"id", "l1"}, {"item_id", "i1"}, {"goal_id", "g1"}, {"updated_at", "u"}}, 5),
        change("items", {{"id", "i1"}, {"title", "Item"}}, 9),
        change("goals", {{"id", "g1"}, {"title", "Goal"}}, 7),
        change("sync_outbox", {{"id", "x"}}, 1),
        change("Goals", {{"id", "g2"}, {"title", "Case"}}, 1),
        change("goals", {{"title", "no id"}}, 1),
        change("goals", "not an object", 1),
    });
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(row("item_goals", "l1")->intOrZero("server_seq"), 5);
    EXPECT_EQ(row("items", "i1")->intOrZero("server_seq"), 9);
    EXPECT_FALSE(row("goals", "g2"));
    // Pulled rows must not be queued for sending back.
    EXPECT_EQ(repo.outboxCount(), 0);
}

TEST_F(RepositoryPull, TimestampsAreFilledAndCreationIsKept) {
    repo.applyRemoteChanges({change("goals", {{"id", "g1"}, {"title", "G"}})});
    EXPECT_EQ(row("goals", "g1")->stringOrEmpty("created_at"), now);
    EXPECT_EQ(row("goals", "g1")->stringOrEmpty("updated_at"), now);

    repo.applyRemoteChanges(
        {change("goals", {{"id", "g1"}, {"title", "G2"}, {"created_at", "new"}, {"updated_at", "T2"}})});
    EXPECT_EQ(row("goals", "g1")->stringOrEmpty("created_at"), now);
    EXPECT_EQ(row("goals", "g1")->stringOrEmpty("title"), "G2");

    // For a new row an empty created_at counts as missing and is taken from updated_at, not from
    // the clock.
    repo.applyRemoteChanges(
        {change("people", {{"id", "p1"}, {"name", "P"}, {"created_at", ""}, {"updated_at", "T"}})});
    EXPECT_EQ(row("people", "p1")->stringOrEmpty("created_at"), "T");

    // Items differ from goals here: the seeded 'c' is replaced by the incoming updated_at when the
    // record has no created_at.
    addItem("i1");
    repo.applyRemoteChanges({change("items", {{"id", "i1"}, {"title", "t"}, {"updated_at", "T3"}})});
    EXPECT_EQ(row("items", "i1")->stringOrEmpty("created_at"), "T3");
}

// A category id with no row is cleared and the item still stored. A deleted category keeps its
// row, so the reference to it stays.
TEST_F(RepositoryPull, ItemsLoseUnknownCategories) {
    db->execute("INSERT INTO categories (id, name, created_at, updated_at, deleted_at) VALUES ('dead', 'd', "
                "'c', 'u', 'x')");
    repo.applyRemoteChanges({change("items", {{"id", "i1"}, {"title", "t"}, {"category_id", "missing"}}),
                             change("items", {{"id", "i2"}, {"title", "t"}, {"category_id", "dead"}})});
    EXPECT_FALSE(row("items", "i1")->string("category_id"));
    EXPECT_EQ(row("items", "i2")->string("category_id"), "dead");
}

TEST_F(RepositoryPull, LinksNeedTheirRowsAndStayOneLivePerPair) {
    addItem("i1");
    addItem("gone", "2024-01-01");
    addGoal("g1");
    db->execute("INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES ('L1', 'i1', 'g1', 'u')");

    // A deleted parent is enough for a link: y is stored though its item is a tombstone, while x
    // is dropped because item nope has no row.
    EXPECT_EQ(repo.applyRemoteChanges(
                  {change("item_goals", {{"id", "x"}, {"item_id", "nope"}, {"goal_id", "g1"}}),
                   change("item_goals", {{"id", "y"}, {"item_id", "gone"}, {"goal_id", "g1"}})}),
              1);
    EXPECT_FALSE(row("item_goals", "x"));

    // A deleted link for the same pair does not displace the live L1.
    repo.applyRemoteChanges({change("item_goals", {{"id", "L2"},
                                                   {"item_id", "i1"},
                                                   {"goal_id", "g1"},
                                                   {"deleted_at", "2025-02-02"},
                                                   {"updated_at", "T0"}})});
    EXPECT_FALSE(row("item_goals", "L1")->string("deleted_at"));

    // An empty deleted_at counts as live, so L2 takes over the pair. L1 is tombstoned with L2's
    // updated_at, T1, and the empty string is stored unchanged.
    repo.applyRemoteChanges({change(
        "item_goals",
        {{"id", "L2"}, {"item_id", "i1"}, {"goal_id", "g1"}, {"deleted_at", ""}, {"updated_at", "T1"}})});
    EXPECT_EQ(row("item_goals", "L1")->string("deleted_at"), "T1");
    EXPECT_EQ(row("item_goals", "L1")->string("updated_at"), "T1");
    EXPECT_EQ(row("item_goals", "L2")->string("deleted_at"), "");
}

TEST_F(RepositoryPull, AttachmentsKeepTheirLocalCopy) {
    addItem("i1");
    // dirty_local decides the outcome: with 1 the hash and size stay local while file_name is
    // still taken from the record; with 0 the remote hash replaces the local one.
    db->execute(
        "INSERT INTO attachments (id, item_id, file_name, size_bytes, sha256, synced_sha256, dirty_local, "
        "local_cache_path, created_at, updated_at) VALUES "
        "('dirty', 'i1', 'a', 1, 'local', 'synced', 1, '/c/dirty_a', 'c', 'u'), "
        "('clean', 'i1', 'b', 1, 'local', 'synced', 0, '/c/clean_b', 'c', 'u')");
    json incoming{{"item_id", "i1"},
                  {"file_name", "new"},
                  {"sha256", "remote"},
                  {"size_bytes", 9},
                  {"local_cache_path", "/elsewhere"},
                  {"minio_key", "k"}};
    std::vector<json> changes;
    for (const char* id : {"dirty", "clean", "fresh"}) {
        json record = incoming;
        record["id"] = id;
        changes.push_back(change("attachments", record, 3));
    }
    EXPECT_EQ(repo.applyRemoteChanges(changes), 3);

    const auto dirty = row("attachments", "dirty");
    EXPECT_EQ(dirty->stringOrEmpty("sha256"), "local");
    EXPECT_EQ(dirty->intOrZero("size_bytes"), 1);
    EXPECT_EQ(dirty->stringOrEmpty("local_cache_path"), "/c/dirty_a");
    EXPECT_EQ(dirty->stringOrEmpty("file_name"), "new");
    EXPECT_EQ(dirty->intOrZero("dirty_local"), 1);
    EXPECT_EQ(dirty->stringOrEmpty("synced_sha256"), "synced");

    const auto clean = row("attachments", "clean");
    EXPECT_EQ(clean->stringOrEmpty("sha256"), "remote");
    EXPECT_EQ(clean->stringOrEmpty("local_cache_path"), "/c/clean_b");

    // The incoming /elsewhere is ignored for a new row just as for the existing ones, so the cache
    // path starts out empty.
    const auto fresh = row("attachments", "fresh");
    EXPECT_EQ(fresh->stringOrEmpty("local_cache_path"), "");
    EXPECT_EQ(fresh->stringOrEmpty("synced_sha256"), "");
    EXPECT_EQ(fresh->intOrZero("dirty_local"), 0);
    EXPECT_EQ(fresh->intOrZero("server_seq"), 3);
}

// The null server_seq inside the second record makes the call throw, although the change around it
// carries 2. The first goal is good on its own, so its absence shows that one transaction covers
// the whole list.
TEST_F(RepositoryPull, ABadRecordRollsBackTheWholePage) {
    EXPECT_ANY_THROW(repo.applyRemoteChanges(
        {change("goals", {{"id", "g1"}, {"title", "ok"}}, 1),
         change("goals", {{"id", "g2"}, {"title", "x"}, {"server_seq", nullptr}}, 2)}));
    EXPECT_FALSE(row("goals", "g1"));
    EXPECT_EQ(repo.applyRemoteChanges({}), 0);
}

} // namespace
} // namespace quillet
