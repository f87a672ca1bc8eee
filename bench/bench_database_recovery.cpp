// Recovering a damaged database file: a file filled through the repository (items with goals,
// people and subtasks), sound or with the root page of its items' table damaged, so that every item
// comes back from the search index's copy. Each run writes a new recovered file beside it.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

#include "quillet/database_recovery.h"
#include "repository_bench_store.h"
#include "support/damaged_pages.h"

namespace {

using namespace bench;

// One filled file per size and damage, built once: filling takes far longer than a recovery.
struct Damaged {
    quillet::testing::TempDir dir;
    std::string path = (dir / "quillet.db").string();
};

const Damaged& damagedFile(std::size_t items, bool rootDamaged) {
    static std::map<std::pair<std::size_t, bool>, std::unique_ptr<Damaged>> files;
    auto& file = files[{items, rootDamaged}];
    if (!file) {
        file = std::make_unique<Damaged>();
        {
            Store store(0, file->path);
            store.fill(items);
        }
        if (rootDamaged) quillet::testing::damageRootOf(file->path, "items");
    }
    return *file;
}

void run(benchmark::State& state, bool rootDamaged) {
    const Damaged& file = damagedFile(static_cast<std::size_t>(state.range(0)), rootDamaged);
    const std::string recovered = (file.dir / "recovered.db").string();
    const Clock clock{[] { return benchNow; }, [] { return timeZoneNamed(zoneId); }};
    DatabaseRecoveryReport report;
    for (auto _ : state)
        report = DatabaseRecovery::recover(file.path, recovered, clock);
    state.counters["from_rows"] = static_cast<double>(report.itemsFromRows);
    state.counters["from_index"] = static_cast<double>(report.itemsFromIndex);
}

void BM_RecoverSoundFile(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_RecoverSoundFile)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecoverFileWithItemsRootDamaged(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_RecoverFileWithItemsRootDamaged)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
