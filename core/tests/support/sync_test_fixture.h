#pragma once

// A repository over a database file on a fixed clock, a cache folder and a fake Host PC: what a
// sync client needs in a test.

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "quillet/sync_client.h"
#include "support/fake_host_pc.h"
#include "support/repository_fixture.h"

namespace quillet {

class SyncTestFixture : public testing::RepositoryFixture {
protected:
    // 2025-01-01T00:00:00Z, 07:00 in Jakarta.
    static constexpr Instant fixedNow = 1735689600.0;

    SyncTestFixture() : RepositoryFixture(fixedNow, "Asia/Jakarta", Storage::file) {}

    FakeHostPc host;
    std::filesystem::path cache = folder() / "attachments_cache";

    std::unique_ptr<QuilletSyncClient> client(double timeout = QuilletSyncClient::defaultTimeout,
                                              const std::string& key = "") {
        return std::make_unique<QuilletSyncClient>(repo, host.baseURL(), key, cache, timeout);
    }

    // Goals g0..g<n-1> written locally, each with the outbox entry of its creation.
    void addGoals(int n, int first = 0) {
        db->inTransaction([&] {
            for (int i = first; i < first + n; ++i) {
                const std::string id = "g" + std::to_string(i);
                const std::string title = "Goal " + std::to_string(i);
                db->execute("INSERT INTO goals (id, title, created_at, updated_at) VALUES (?, ?, 'c', 'u')",
                            {id, title});
                const nlohmann::json payload{
                    {"id", id}, {"title", title}, {"created_at", "c"}, {"updated_at", "u"}};
                db->execute("INSERT INTO sync_outbox (table_name, record_id, payload_json, base_server_seq, "
                            "client_updated_at) VALUES ('goals', ?, ?, 0, 'u')",
                            {id, payload.dump()});
            }
        });
    }

    // Every local goal is on the Host PC with the same title and sequence, and the other way round.
    void expectBothSidesEqual(const FakeHostPc& server) {
        const auto local = db->query("SELECT id, title, server_seq FROM goals ORDER BY id");
        const auto remote = server.records("goals");
        ASSERT_EQ(local.size(), remote.size());
        for (const auto& row : local) {
            const auto record = server.record("goals", row.stringOrEmpty("id"));
            ASSERT_TRUE(record) << row.stringOrEmpty("id");
            EXPECT_EQ((*record)["title"], row.stringOrEmpty("title"));
            EXPECT_EQ((*record)["server_seq"], row.intOrZero("server_seq"));
        }
    }
};

} // namespace quillet
