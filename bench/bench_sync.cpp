// A sync run that pushes 10,000 outbox entries to the fake Host PC on loopback (50 pushes of 200);
// the target is under 5 s.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "quillet/database.h"
#include "quillet/repository.h"
#include "quillet/sync_client.h"
#include "support/fake_host_pc.h"
#include "support/temp_dir.h"

namespace {

using namespace quillet;

void fillOutbox(QuilletDatabase& db, int round, int count) {
    db.inTransaction([&] {
        for (int i = 0; i < count; ++i) {
            const std::string id = "r" + std::to_string(round) + "-" + std::to_string(i);
            db.execute("INSERT INTO goals (id, title, created_at, updated_at) VALUES (?, 'Goal', 'c', 'u')",
                       {id});
            const nlohmann::json payload{
                {"id", id}, {"title", "Goal"}, {"created_at", "c"}, {"updated_at", "u"}};
            db.execute("INSERT INTO sync_outbox (table_name, record_id, payload_json, base_server_seq, "
                       "client_updated_at) VALUES ('goals', ?, ?, 0, 'u')",
                       {id, payload.dump()});
        }
    });
}

void BM_SyncPushTenThousandEntries(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const quillet::testing::TempDir folder;
    {
        auto db = std::make_shared<QuilletDatabase>((folder / "quillet.db").string());
        QuilletRepository repo(db);
        FakeHostPc host;
        // Only the push is measured: the pull finds nothing new.
        host.script("GET", "/api/v1/sync/pull", FakeHostPc::Reply::answer(200, R"({"changes":[]})"),
                    FakeHostPc::always);
        int round = 0;
        for (auto _ : state) {
            state.PauseTiming();
            fillOutbox(*db, round++, entries);
            QuilletSyncClient client(repo, host.baseURL(), "bench-key", folder / "attachments_cache");
            state.ResumeTiming();

            const SyncResult result = client.syncOnce();

            state.PauseTiming();
            if (!result.ok || result.pushed != entries || repo.outboxCount() != 0)
                state.SkipWithError("the run did not push everything");
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * entries);
    }
}

BENCHMARK(BM_SyncPushTenThousandEntries)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
