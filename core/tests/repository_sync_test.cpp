#include <gtest/gtest.h>

#include "quillet/outbox_entry.h"
#include "quillet/repository.h"
#include "quillet/sync_state.h"

namespace quillet {
namespace {

using nlohmann::json;

class RepositorySync : public ::testing::Test {
protected:
    std::shared_ptr<QuilletDatabase> db = std::make_shared<QuilletDatabase>(":memory:");
    QuilletRepository repo{db, Clock::fixed(1735689600.0, "Asia/Jakarta")};

    void addOutboxRow(const std::string& payloadJson) {
        db->execute("INSERT INTO sync_outbox (table_name, record_id, payload_json, base_server_seq, "
                    "client_updated_at) "
                    "VALUES ('goals', 'g1', ?, 3, '2025-01-01T00:00:00.000Z')",
                    {payloadJson});
    }
    std::int64_t goalSeq() {
        return db->queryOne("SELECT server_seq FROM goals WHERE id = 'g1'")->intOrZero("server_seq");
    }
    bool outboxHas(std::int64_t id) {
        return db->queryOne("SELECT 1 FROM sync_outbox WHERE id = ?", {id}).has_value();
    }
    void SetUp() override {
        db->execute("INSERT INTO goals (id, title, created_at, updated_at, server_seq) VALUES ('g1', 'G', "
                    "'c', 'u', 5)");
    }
};

TEST_F(RepositorySync, AcknowledgementsRaiseSequencesAndRemoveOutboxRows) {
    struct Case {
        const char* name;
        json ack;
        std::int64_t seqAfter;
        bool rowRemoved;
    } cases[] = {
        {"full",
         {{"outbox_id", 1}, {"table_name", "goals"}, {"record_id", "g1"}, {"server_seq", 9}},
         9,
         true},
        {"only outbox id", {{"outbox_id", 1}}, 5, true},
        {"not a synced table",
         {{"outbox_id", 1}, {"table_name", "sync_outbox"}, {"record_id", "g1"}, {"server_seq", 9}},
         5,
         true},
        {"lower sequence", {{"table_name", "goals"}, {"record_id", "g1"}, {"server_seq", 2}}, 5, false},
        {"zero sequence", {{"table_name", "goals"}, {"record_id", "g1"}, {"server_seq", 0}}, 5, false},
        {"text sequence", {{"table_name", "goals"}, {"record_id", "g1"}, {"server_seq", "9"}}, 5, false},
        {"null sequence", {{"table_name", "goals"}, {"record_id", "g1"}, {"server_seq", nullptr}}, 5, false},
        {"fraction", {{"table_name", "goals"}, {"record_id", "g1"}, {"server_seq", 12.9}}, 12, false},
        {"text outbox id", {{"outbox_id", "1"}}, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db->execute("DELETE FROM sync_outbox");
        db->execute("DELETE FROM sqlite_sequence WHERE name = 'sync_outbox'");
        db->execute("UPDATE goals SET server_seq = 5");
        addOutboxRow("{}");
        repo.ackOutboxEntries({c.ack});
        EXPECT_EQ(goalSeq(), c.seqAfter);
        EXPECT_EQ(!outboxHas(1), c.rowRemoved);
    }
}

TEST_F(RepositorySync, FailingAcknowledgementUndoesTheWholeCall) {
    for (int i = 0; i < 3; ++i)
        addOutboxRow("{}");
    db->execScript("CREATE TRIGGER no_delete_2 BEFORE DELETE ON sync_outbox WHEN old.id = 2 "
                   "BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    std::vector<json> acks{
        {{"outbox_id", 1}, {"table_name", "goals"}, {"record_id", "g1"}, {"server_seq", 8}},
        {{"outbox_id", 2}},
        {{"outbox_id", 3}}};
    EXPECT_ANY_THROW(repo.ackOutboxEntries(acks));
    EXPECT_EQ(goalSeq(), 5);
    EXPECT_EQ(repo.outboxCount(), 3);
}

TEST_F(RepositorySync, BatchesComeOldestFirstWithTheirPayloads) {
    const char* payloads[] = {R"({"title":"T","nested":{"a":[1,2]}})", "[1,2]", "", "not json", "{}"};
    for (const char* payload : payloads)
        addOutboxRow(payload);

    const auto all = repo.fetchOutboxBatch(-1);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].outboxId, 1);
    EXPECT_EQ(all[0].tableName, "goals");
    EXPECT_EQ(all[0].recordId, "g1");
    EXPECT_EQ(all[0].baseServerSeq, 3);
    EXPECT_EQ(all[0].clientUpdatedAt, "2025-01-01T00:00:00.000Z");
    EXPECT_EQ(all[0].payload, json::parse(payloads[0]));
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_EQ(all[i].payload, json::object()) << payloads[i];

    const auto two = repo.fetchOutboxBatch(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].outboxId, 2);
    EXPECT_TRUE(repo.fetchOutboxBatch(0).empty());
    EXPECT_EQ(repo.outboxCount(), 5);
}

TEST_F(RepositorySync, SyncStateUpdatesOnlyTheGivenFields) {
    const SyncState initial = repo.getSyncState();
    EXPECT_FALSE(initial.deviceId.empty());
    EXPECT_EQ(initial.lastPulledSeq, 0);
    EXPECT_FALSE(initial.lastSyncAt);

    repo.updateSyncState(42, std::nullopt, "http://host");
    repo.updateSyncState(std::nullopt, "", std::nullopt);
    const SyncState updated = repo.getSyncState();
    EXPECT_EQ(updated.deviceId, initial.deviceId);
    EXPECT_EQ(updated.lastPulledSeq, 42);
    EXPECT_EQ(updated.lastSyncAt, "");
    EXPECT_EQ(updated.serverUrl, "http://host");

    db->execute("DELETE FROM sync_state");
    repo.updateSyncState(std::nullopt, std::nullopt, std::nullopt);
    const SyncState missing = repo.getSyncState();
    EXPECT_EQ(missing.deviceId, "");
    EXPECT_EQ(missing.lastPulledSeq, 0);
    EXPECT_EQ(missing.serverUrl, "");
}

} // namespace
} // namespace quillet
