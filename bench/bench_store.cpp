// The store's reload over 10,000 items: reloadAll() against its eleven repository calls timed alone
// in the same run (the difference is what the store adds: comparing every list before notifying),
// the comparison of an unchanged 10,000-item list by itself, and a reload whose lists all changed
// (model rows rebuilt).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app_bench_services.h"
#include "store/app_store.h"
#include "app_bench_main.h"

namespace {

using namespace quillet;
using namespace quillet::app;

constexpr Instant benchNow = 1738555506.789; // 2025-02-03T04:05:06.789Z
constexpr int itemCount = 10000;

// One store over a database of 10,000 items (tasks and notes, a tenth of them dated today or
// earlier, some waiting and done, 20 goals and 200 people linked), built once for the whole run.
class StoreBench {
public:
    static StoreBench& get() {
        static StoreBench bench;
        return bench;
    }
    AppStore& store() { return *store_; }

private:
    StoreBench() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("config"));
        AppServices services = appBenchServices(Clock::fixed(benchNow, "Asia/Jakarta"));
        store_ = std::make_unique<AppStore>(services, dir_.filePath("Quillet"));
        QuilletRepository& repo = store_->repo();
        std::vector<std::string> goalIds;
        for (int g = 0; g < 20; ++g)
            goalIds.push_back(repo.createGoal("Goal " + std::to_string(g), {}, std::nullopt, "").id);
        repo.db()->inTransaction([&] {
            for (int i = 0; i < itemCount; ++i) {
                const std::string title = "Item " + std::to_string(i) + " rapat laporan anggaran vendor";
                const ItemKind kind = i % 4 == 0 ? ItemKind::note : ItemKind::task;
                const ItemStatus status = i % 10 == 1 ? ItemStatus::waiting
                                          : i % 10 == 2 ? ItemStatus::done
                                                        : ItemStatus::todo;
                std::optional<std::string> date;
                if (i % 10 == 3) date = "2025-02-03";
                if (i % 10 == 4) date = "2025-01-2" + std::to_string(i % 8);
                repo.createItem(title, title, kind, status, ItemPriority::normal, "Body of " + title, date,
                                std::nullopt, {goalIds[std::size_t(i % 20)]}, {"Person " + std::to_string(i % 200)});
            }
        });
        store_->reloadAll();
    }

    QTemporaryDir dir_;
    std::unique_ptr<AppStore> store_;
};

// The eleven calls of a reload, as the store makes them, without writing anything.
void repositoryCalls(AppStore& store) {
    QuilletRepository& repo = store.repo();
    const ListState& s = store.listState();
    benchmark::DoNotOptimize(repo.listGoals(false));
    benchmark::DoNotOptimize(repo.listPeople());
    benchmark::DoNotOptimize(repo.listCategories());
    benchmark::DoNotOptimize(repo.queryItems(s.activeFilter, s.activeGoalId, s.goalSubFilter, s.searchQuery, s.showDone));
    benchmark::DoNotOptimize(repo.queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", false));
    benchmark::DoNotOptimize(repo.queryItems(PillFilter::waiting, std::nullopt, GoalSubFilter::all, "", false).size());
    benchmark::DoNotOptimize(repo.queryItems(PillFilter::done, std::nullopt, GoalSubFilter::all, "", false).size());
    benchmark::DoNotOptimize(repo.countDoneToday());
    benchmark::DoNotOptimize(repo.getCarryoverTasks());
    benchmark::DoNotOptimize(repo.outboxCount());
    benchmark::DoNotOptimize(repo.getSyncState().lastPulledSeq);
}

void BM_RepositoryCallsAlone(benchmark::State& state) {
    AppStore& store = StoreBench::get().store();
    for (auto _ : state) repositoryCalls(store);
    state.counters["recentItems"] = double(store.recentItems().size());
}

void BM_ReloadAllUnchanged(benchmark::State& state) {
    AppStore& store = StoreBench::get().store();
    for (auto _ : state) store.reloadAll();
    state.counters["recentItems"] = double(store.recentItems().size());
}

void BM_CompareUnchangedItemList(benchmark::State& state) {
    AppStore& store = StoreBench::get().store();
    const std::vector<Item> copy = store.recentItems();
    for (auto _ : state) benchmark::DoNotOptimize(copy == store.recentItems());
    state.counters["items"] = double(copy.size());
}

// Every list changes between iterations (the filter flips), so the models rebuild their rows.
void BM_ReloadAllChanged(benchmark::State& state) {
    AppStore& store = StoreBench::get().store();
    bool flip = false;
    for (auto _ : state) {
        store.selectFilter(flip ? PillFilter::all : PillFilter::task);
        flip = !flip;
    }
    store.selectFilter(PillFilter::today);
}

// Medians of repeated runs: one reload takes about a second, and a shared machine drifts.
BENCHMARK(BM_RepositoryCallsAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReloadAllUnchanged)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CompareUnchangedItemList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadAllChanged)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return runBenchWithCoreApplication(argc, argv); }
