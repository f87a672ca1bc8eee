// The store at scale, on generated files of 1,000, 10,000 and 100,000 items: one toggleDone
// through the store (write, reload and models) against its floor in the same run (the same
// repository write plus a raw read of the rows the main list shows), one item update by itself,
// and the store's opening (start-up to its first reload). Each size is generated once per run.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_bench_services.h"
#include "repository_bench_store.h"
#include "store/app_store.h"
#include "app_bench_main.h"

namespace {

using namespace quillet;
using namespace quillet::app;

// One generated file per size, kept for the whole run in its own app folder.
class ScaleFiles {
public:
    static ScaleFiles& get() {
        static ScaleFiles files;
        return files;
    }
    QString folder(std::size_t items) {
        auto found = folders_.find(items);
        if (found != folders_.end()) return found->second;
        const QString folder = dir_.filePath(QStringLiteral("Quillet-%1").arg(items));
        QDir().mkpath(folder);
        {
            bench::Store store(100, QDir(folder).filePath(QStringLiteral("quillet.db")).toStdString());
            store.fill(items);
        }
        folders_.emplace(items, folder);
        return folder;
    }
    QTemporaryDir& dir() { return dir_; }

private:
    QTemporaryDir dir_;
    std::map<std::size_t, QString> folders_;
};

std::unique_ptr<AppStore> openStore(std::size_t items) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ScaleFiles::get().dir().filePath("config"));
    return std::make_unique<AppStore>(appBenchServices(Clock::fixed(bench::benchNow, bench::zoneId)),
                                      ScaleFiles::get().folder(items));
}

// A task of the main list that toggles back and forth.
std::optional<Item> toggledTask(AppStore& store) {
    for (const Item& item : store.items())
        if (item.kind == ItemKind::task && item.status == ItemStatus::todo) return item;
    return std::nullopt;
}

void BM_ToggleDoneThroughStore(benchmark::State& state) {
    const auto store = openStore(std::size_t(state.range(0)));
    const std::optional<Item> task = toggledTask(*store);
    if (!task) return state.SkipWithError("no task on the main list");
    for (auto _ : state) {
        const std::optional<Item> current = store->knownItem(QString::fromStdString(task->id));
        store->toggleDone(*current);
    }
    state.counters["rows"] = double(store->items().size());
}

// The floor: the same write through the repository, then the visible rows read with raw SQLite.
void BM_ToggleDoneFloor(benchmark::State& state) {
    const auto store = openStore(std::size_t(state.range(0)));
    const std::optional<Item> task = toggledTask(*store);
    if (!task) return state.SkipWithError("no task on the main list");
    std::string ids;
    for (const Item& item : store->items())
        ids += (ids.empty() ? "'" : ",'") + item.id + "'";
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(store->databasePath().toStdString().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("open failed");
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(raw, ("SELECT * FROM items WHERE id IN (" + ids + ")").c_str(), -1, &read, nullptr);
    bool done = false;
    for (auto _ : state) {
        done = !done;
        store->repo().updateItem(task->id, ItemPatch{.status = done ? ItemStatus::done : ItemStatus::todo});
        std::size_t bytes = 0;
        while (sqlite3_step(read) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(read); ++c)
                bytes += std::size_t(sqlite3_column_bytes(read, c));
        sqlite3_reset(read);
        benchmark::DoNotOptimize(bytes);
    }
    if (done) store->repo().updateItem(task->id, ItemPatch{.status = ItemStatus::todo});
    sqlite3_finalize(read);
    sqlite3_close(raw);
}

// What one reload costs, call by call (milliseconds per call as counters), and the two reads it
// leaves to the screens that show them.
void BM_ReloadCalls(benchmark::State& state) {
    const auto store = openStore(std::size_t(state.range(0)));
    QuilletRepository& repo = store->repo();
    const ListState& s = store->listState();
    const std::optional<Item> task = toggledTask(*store);
    if (!task) return state.SkipWithError("no task on the main list");
    const std::string itemId = task->id;
    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"goals", [&] { benchmark::DoNotOptimize(repo.listGoals(false)); }},
        {"people", [&] { benchmark::DoNotOptimize(repo.listPeople()); }},
        {"categories", [&] { benchmark::DoNotOptimize(repo.listCategories()); }},
        {"items",
         [&] {
             benchmark::DoNotOptimize(
                 repo.queryItems(s.activeFilter, s.activeGoalId, s.goalSubFilter, s.searchQuery, s.showDone));
         }},
        {"recent",
         [&] {
             benchmark::DoNotOptimize(repo.queryItemsHead(PillFilter::all, std::nullopt, GoalSubFilter::all, "", false,
                                                          std::size_t(AppStore::recentItemsHead)));
         }},
        {"counts",
         [&] {
             benchmark::DoNotOptimize(repo.countItems(PillFilter::waiting, std::nullopt, GoalSubFilter::all, "", false));
             benchmark::DoNotOptimize(repo.countItems(PillFilter::done, std::nullopt, GoalSubFilter::all, "", false));
         }},
        {"doneToday", [&] { benchmark::DoNotOptimize(repo.countDoneToday()); }},
        {"carryoverCount", [&] { benchmark::DoNotOptimize(repo.countCarryoverTasks()); }},
        {"syncState", [&] { benchmark::DoNotOptimize(repo.getSyncState().lastPulledSeq); }},
        // Read only while a screen shows them.
        {"carryoverList", [&] { benchmark::DoNotOptimize(repo.getCarryoverTasks()); }},
        {"outboxCount", [&] { benchmark::DoNotOptimize(repo.outboxCount()); }},
        // What an action on one item reads instead of all the above: that item, its place in the
        // lists and the counts (models included).
        {"itemReload", [&] { store->reloadItem(itemId); }},
    };
    std::vector<double> totals(calls.size(), 0.0);
    for (auto _ : state)
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            calls[i].second();
            totals[i] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    for (std::size_t i = 0; i < calls.size(); ++i)
        state.counters[calls[i].first] = totals[i] / double(state.iterations());
    state.counters["carryoverRows"] = double(store->carryoverTasks().size());
}

// One title edit through the repository (the full-text row follows it), of the newest task.
void BM_UpdateItemTitle(benchmark::State& state) {
    const auto store = openStore(std::size_t(state.range(0)));
    const auto newest = store->db().queryOne(
        "SELECT id FROM items WHERE kind = 'task' AND deleted_at IS NULL ORDER BY created_at DESC LIMIT 1");
    if (!newest) return state.SkipWithError("no task");
    const std::optional<Item> task = store->repo().getItem(newest->stringOrEmpty("id"));
    int n = 0;
    for (auto _ : state)
        store->repo().updateItem(task->id, ItemPatch{.title = task->title + " " + std::to_string(++n % 2)});
}

// Opening the store on the file: the database, its migrations and the first reload.
void BM_OpenStore(benchmark::State& state) {
    const std::size_t items = std::size_t(state.range(0));
    openStore(items); // generated and migrated before timing
    for (auto _ : state) benchmark::DoNotOptimize(openStore(items));
}

BENCHMARK(BM_ToggleDoneThroughStore)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleDoneFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadCalls)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateItemTitle)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenStore)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return runBenchWithCoreApplication(argc, argv); }
