/*
 * Checks the sending half of sync: reading queued outbox rows, applying the acknowledgements for
 * them, and keeping the sync state row. Tests queue rows by direct SQL, fetch their ids through
 * fetchOutboxBatch, pass acknowledgements to ackOutboxEntries, and then check both effects: the
 * record's server_seq and which outbox rows are left.
 */
#include "quillet/outbox_entry.h"
#include "quillet/records.h"
#include "quillet/repository.h"
#include "support/repository_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

using nlohmann::json;
using namespace quillet;

namespace {

constexpr Instant kNow = 1741600000.0; // 2025-03-10T09:46:40Z

class RepositorySync : public quillet::testing::RepositoryFixture {
protected:
    RepositorySync() : RepositoryFixture(kNow) {}

    // The payload goes in as raw text so that broken JSON can be queued. The database hands out
    // the row id, which tests read back through fetchOutboxBatch.
    void queueOutbox(const std::string& table, const std::string& id, const std::string& payload = "{}") {
        db->execute("INSERT INTO sync_outbox (table_name, record_id, payload_json, base_server_seq, "
                    "client_updated_at) "
                    "VALUES (?, ?, ?, 0, 't')",
                    {table, id, payload});
    }
    void goal(const std::string& id, std::int64_t seq = 0) {
        db->execute(
            "INSERT INTO goals (id, title, created_at, updated_at, server_seq) VALUES (?, 'G', 'c', 'u', ?)",
            {id, seq});
    }
    // The row must exist. Deleted rows are found too, which the tombstone check below relies on.
    std::int64_t seqOf(const std::string& table, const std::string& id) {
        return db->queryOne("SELECT server_seq FROM " + table + " WHERE id = ?", {id})
            ->intOrZero("server_seq");
    }
    std::vector<std::int64_t> outboxIds() {
        std::vector<std::int64_t> ids;
        for (const auto& e : repo.fetchOutboxBatch(-1))
            ids.push_back(e.outboxId);
        return ids;
    }
};

} // namespace

TEST_F(RepositorySync, BatchesAreOldestFirstAndParsePayloadsLeniently) {
    queueOutbox("goals", "a", R"({"id":"a","nested":{"k":[1,2]}})");
    queueOutbox("goals", "b", "[1,2]");
    queueOutbox("goals", "c", "");
    queueOutbox("goals", "d", "not json");
    EXPECT_EQ(repo.outboxCount(), 4);
    EXPECT_TRUE(repo.fetchOutboxBatch(0).empty());
    auto two = repo.fetchOutboxBatch(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].recordId, "a");
    EXPECT_EQ(two[0].payload["nested"]["k"], json::array({1, 2}));
    auto all = repo.fetchOutboxBatch(-1);
    ASSERT_EQ(all.size(), 4u);
    // Row a is well formed. Valid JSON that is not an object, empty text and broken JSON each give
    // an empty object instead of failing the batch.
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(all[i].payload.is_object()) << i;
        EXPECT_TRUE(all[i].payload.empty()) << i;
    }
}

// The cases share goal g and run in order, so seqAfter carries over: it stays 5 until 12.9 is cut
// to 12, and is 12 from then on. A sequence that is unusable or lower changes nothing, yet its
// outbox row is still removed.
TEST_F(RepositorySync, AcknowledgementsRaiseSequencesAndRemoveOutboxRows) {
    goal("g", 5);
    struct Case {
        const char* what;
        json ack;
        std::int64_t seqAfter;
        bool outboxRemoved;
    } cases[] = {
        {"only outbox id", {{"outbox_id", 0}}, 5, true},
        // Another table than the row's: the answer of a change sent before under this id.
        {"table not synced", {{"table_name", "sync_state"}, {"record_id", "g"}, {"server_seq", 9}}, 5, false},
        {"zero seq", {{"table_name", "goals"}, {"record_id", "g"}, {"server_seq", 0}}, 5, true},
        {"negative seq", {{"table_name", "goals"}, {"record_id", "g"}, {"server_seq", -3}}, 5, true},
        {"seq as text", {{"table_name", "goals"}, {"record_id", "g"}, {"server_seq", "12"}}, 5, true},
        {"null seq", {{"table_name", "goals"}, {"record_id", "g"}, {"server_seq", nullptr}}, 5, true},
        {"lower seq", {{"table_name", "goals"}, {"record_id", "g"}, {"server_seq", 3}}, 5, true},
        {"fraction", {{"table_name", "goals"}, {"record_id", "g"}, {"server_seq", 12.9}}, 12, true},
        {"outbox id as text", {{"outbox_id", "0"}}, 12, false},
        {"wrong table case", {{"table_name", "Goals"}, {"record_id", "g"}, {"server_seq", 40}}, 12, false},
    };
    for (auto& c : cases) {
        // Rows kept by earlier cases are still queued, so back() picks the one just added. The
        // number 0 in the table is replaced by the real id, while the text "0" is left as it is
        // and matches no row.
        queueOutbox("goals", "g");
        auto id = repo.fetchOutboxBatch(-1).back().outboxId;
        if (!c.ack.contains("outbox_id")) c.ack["outbox_id"] = id;
        if (c.ack["outbox_id"].is_number()) c.ack["outbox_id"] = id;
        repo.ackOutboxEntries({c.ack});
        EXPECT_EQ(seqOf("goals", "g"), c.seqAfter) << c.what;
        auto ids = outboxIds();
        EXPECT_EQ(std::find(ids.begin(), ids.end(), id) == ids.end(), c.outboxRemoved) << c.what;
    }
    repo.ackOutboxEntries({{{"table_name", "goals"}, {"record_id", "g"}, {"server_seq", true}}});
    EXPECT_EQ(seqOf("goals", "g"), 12);
    db->execute("UPDATE goals SET deleted_at = 'x' WHERE id = 'g'");
    // An acknowledgement without an outbox_id can still raise the sequence.
    repo.ackOutboxEntries({{{"table_name", "goals"}, {"record_id", "g"}, {"server_seq", 20}}});
    EXPECT_EQ(seqOf("goals", "g"), 20) << "tombstoned rows are raised too";
}

TEST_F(RepositorySync, AcknowledgementsAreAllOrNothing) {
    goal("g1");
    goal("g2");
    queueOutbox("goals", "g1");
    queueOutbox("goals", "g2");
    queueOutbox("goals", "g3");
    auto ids = outboxIds();
    // Refusing the second delete makes the call fail midway. In SQLite RAISE(ABORT) undoes only
    // the running statement, so an unchanged g1 and a full outbox depend on the whole transaction
    // being rolled back. The id is written into the text because a trigger cannot hold bound
    // parameters.
    db->execScript("CREATE TEMP TRIGGER refuse BEFORE DELETE ON sync_outbox WHEN OLD.id = " +
                   std::to_string(ids[1]) + " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::vector<json> acks;
    for (int i = 0; i < 3; ++i)
        acks.push_back({{"outbox_id", ids[i]},
                        {"table_name", "goals"},
                        {"record_id", "g" + std::to_string(i + 1)},
                        {"server_seq", 7}});
    EXPECT_THROW(repo.ackOutboxEntries(acks), QuilletDatabaseError);
    EXPECT_EQ(seqOf("goals", "g1"), 0);
    EXPECT_EQ(outboxIds(), ids);
}

// A file put back to an older copy of itself gives ids out again that the Host PC took before; one
// that remembers them answers with the old acknowledgements. Ids go out in order, so every row up to
// the last answer that names another record was answered so, whatever record its answer names.
TEST_F(RepositorySync, AnAcknowledgementNamingAnotherRecordKeepsItsRowAndThoseBefore) {
    for (int i = 1; i <= 4; ++i) {
        goal("g" + std::to_string(i));
        queueOutbox("goals", "g" + std::to_string(i));
    }
    const auto ids = outboxIds();
    std::vector<json> acks;
    for (int i = 0; i < 4; ++i)
        acks.push_back({{"outbox_id", ids[i]},
                        {"table_name", "goals"},
                        {"record_id", i == 1 ? "earlier" : "g" + std::to_string(i + 1)},
                        {"server_seq", 10 + i}});
    // The second answer names "earlier" instead of g2, so the first two rows are kept and their
    // ids returned. g1 stays at 0 although its own answer matched, because it comes before the
    // mismatch; g3 and g4 come after it and get 10 + 2 = 12 and 10 + 3 = 13.
    EXPECT_EQ(repo.ackOutboxEntries(acks), (std::vector<std::int64_t>{ids[0], ids[1]}));
    EXPECT_EQ(outboxIds(), (std::vector<std::int64_t>{ids[0], ids[1]}));
    EXPECT_EQ(seqOf("goals", "g1"), 0);
    EXPECT_EQ(seqOf("goals", "g3"), 12);
    EXPECT_EQ(seqOf("goals", "g4"), 13);

    // An answer that names no record cannot tell: it stands.
    EXPECT_TRUE(repo.ackOutboxEntries({{{"outbox_id", ids[1]}}}).empty());
    EXPECT_EQ(outboxIds(), (std::vector<std::int64_t>{ids[0]}));
}

TEST_F(RepositorySync, EmptyCallsOpenNoTransaction) {
    // The database is closed first, so these calls must return on their empty input before they
    // need it.
    db->close();
    EXPECT_NO_THROW(repo.ackOutboxEntries({}));
    EXPECT_NO_THROW(repo.updateSyncState(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(repo.applyRemoteChanges({}), 0);
}

TEST_F(RepositorySync, SyncStateUpdatesOnlyGivenFields) {
    auto fresh = repo.getSyncState();
    EXPECT_EQ(fresh.deviceId, db->deviceId());
    EXPECT_EQ(fresh.lastPulledSeq, 0);
    EXPECT_FALSE(fresh.lastSyncAt.has_value());
    // A nullopt leaves its field as it is, while an empty string is a value and gets stored: the
    // second call sets lastSyncAt to "" and keeps 41 and the URL.
    repo.updateSyncState(41, std::nullopt, "http://host:8080");
    repo.updateSyncState(std::nullopt, "", std::nullopt);
    auto state = repo.getSyncState();
    EXPECT_EQ(state.lastPulledSeq, 41);
    EXPECT_EQ(state.lastSyncAt, std::optional<std::string>(""));
    EXPECT_EQ(state.serverUrl, "http://host:8080");

    // With no state row, reading falls back to defaults with an empty device id, and updating does
    // not throw.
    db->execute("DELETE FROM sync_state");
    auto missing = repo.getSyncState();
    EXPECT_EQ(missing.deviceId, "");
    EXPECT_EQ(missing.lastPulledSeq, 0);
    EXPECT_FALSE(missing.lastSyncAt.has_value());
    EXPECT_NO_THROW(repo.updateSyncState(1, "x", "y"));
}
