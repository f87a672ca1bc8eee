// A sync run that pushes 10,000 outbox entries to the fake Host PC on loopback (50 pushes of 200);
// the target is under 5 s. And a fresh device's first pull of 10,000 items with 5,000 subtasks and
// 2,000 goal links over pages of 500, parents first and children first (each child then waits in
// the file for its parent's later page).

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

// Writes the goals and their outbox entries by plain SQL in one transaction, so no repository call
// queues entries of its own and filling costs one commit. Each payload repeats the columns of its
// goals row. The round is part of the id, since the database is kept between rounds: entry 17 of
// round 2 is "r2-17", which cannot collide with "r1-17".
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
    // Declared outside the inner block, so the client, host, repository and database are gone
    // before the folder is.
    const quillet::testing::TempDir folder;
    {
        auto db = std::make_shared<QuilletDatabase>((folder / "quillet.db").string());
        QuilletRepository repo(db);
        FakeHostPc host;
        // Only the push is measured: the pull finds nothing new.
        host.script("GET", "/api/v1/sync/pull", FakeHostPc::Reply::answer(200, R"({"changes":[]})"),
                    FakeHostPc::always);
        // Counts up over the iterations to keep ids unique. Goals pushed in earlier rounds stay in
        // the table, so with 10,000 entries the third push runs beside 30,000 goals.
        int round = 0;
        for (auto _ : state) {
            state.PauseTiming();
            fillOutbox(*db, round++, entries);
            QuilletSyncClient client(repo, host.baseURL(), "bench-key", folder / "attachments_cache");
            state.ResumeTiming();

            const SyncResult result = client.syncOnce();

            state.PauseTiming();
            // A run counts only if it pushed exactly this round's entries and left the outbox
            // empty; leftovers would make the next round's push larger than the one it is compared
            // with.
            if (!result.ok || result.pushed != entries || repo.outboxCount() != 0)
                state.SkipWithError("the run did not push everything");
            state.ResumeTiming();
        }
        // Three iterations of 10,000 make 30,000 items, so the reported rate is outbox entries per
        // second.
        state.SetItemsProcessed(state.iterations() * entries);
    }
}

BENCHMARK(BM_SyncPushTenThousandEntries)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arg 0: the Host PC wrote every parent before its children; 1: every child before its parent.
void BM_FreshDeviceJoins(benchmark::State& state) {
    const bool childrenFirst = state.range(0) != 0;
    constexpr int items = 10000, subtasks = 5000, links = 2000, goals = 20;
    // One joining device takes 10,000 + 5,000 + 2,000 + 20 = 17,020 records, which is at least 35
    // pages under this cap.
    FakeHostPc host(HostPcModel::Options{.pageCap = 500});
    const auto parents = [&] {
        for (int g = 0; g < goals; ++g)
            host.putRecord("goals", {{"id", "g" + std::to_string(g)}, {"title", "Goal"}, {"created_at", "c"},
                                     {"updated_at", "u"}});
        for (int i = 0; i < items; ++i)
            host.putRecord("items", {{"id", "i" + std::to_string(i)}, {"title", "Item " + std::to_string(i)},
                                     {"kind", "task"}, {"status", "todo"}, {"created_at", "c"}, {"updated_at", "u"}});
    };
    const auto children = [&] {
        // Even-numbered items get one subtask each; the last, s4999, belongs to i9998, so the
        // parent exists as long as items is at least twice subtasks.
        for (int s = 0; s < subtasks; ++s)
            host.putRecord("subtasks", {{"id", "s" + std::to_string(s)}, {"item_id", "i" + std::to_string(s * 2)},
                                        {"title", "Step"}, {"updated_at", "u"}});
        // Every fifth item gets one link and the goals take turns: l1999 joins i9995 to g19, the
        // last goal. No item and goal pair occurs twice.
        for (int l = 0; l < links; ++l)
            host.putRecord("item_goals", {{"id", "l" + std::to_string(l)}, {"item_id", "i" + std::to_string(l * 5)},
                                          {"goal_id", "g" + std::to_string(l % goals)}, {"updated_at", "u"}});
    };
    if (childrenFirst) {
        children();
        parents();
    } else {
        parents();
        children();
    }
    const quillet::testing::TempDir folder;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new file per round makes each one a first pull, while the host keeps the same records
        // throughout. Opening the database happens with the timer paused.
        auto db = std::make_shared<QuilletDatabase>((folder / ("device" + std::to_string(round++) + ".db")).string());
        QuilletRepository repo(db);
        QuilletSyncClient client(repo, host.baseURL(), "bench-key", folder / "attachments_cache");
        state.ResumeTiming();

        const SyncResult result = client.syncOnce();

        state.PauseTiming();
        // A nonzero waiting count means some child never met its parent. The links are counted as
        // well because each depends on two parents, an item and a goal. COUNT(*) without GROUP BY
        // yields one row even for an empty table, so the row is used without a check.
        if (!result.ok || result.waiting != 0 ||
            db->queryOne("SELECT COUNT(*) AS n FROM item_goals")->intOrZero("n") != links)
            state.SkipWithError("the device did not take every record");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (items + subtasks + links + goals));
}

BENCHMARK(BM_FreshDeviceJoins)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
