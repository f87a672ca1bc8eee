// Recovering a damaged database file against what SQLite itself takes to copy the same file sound:
// VACUUM INTO of the healthy file and a rebuild of the copy's search index (the floor). The files
// are used ones (used_database_file.h) of 10,000 and 100,000 items, made once and kept in the
// bench data folder; each run damages a copy of one in one of four ways: a leaf of an index over
// the items, an early leaf of the items' table (a reader going backwards from the end holds all
// after it), the items' root, so that every item comes back from the search index's copy, or every
// page of the outbox, so that the first sync after it must compare the file with the Host PC.
//
// The floor and the recovery each run in a child process of their own, the floor just before the
// recovery, so the ratio holds even while the machine is busy; the peaks are the children's
// ru_maxrss. Counters: recovery_s (also the time shown), floor_s, x_floor (their ratio), cpu_s,
// floor_cpu_s and cpu_x_floor (the same for the children's user and system time, steadier than
// wall time on a busy machine),
// peak_mb and floor_peak_mb, start_mb (what a child inherits from this process before any work),
// items (live items recovered, from rows or from the index), live (live items in the healthy file),
// from_index, lost, cut_rows (the rows, or index entries, the damage cut off) and file_mb.
//
//   bench_database_recovery                                 both sizes (the first run makes the files)
//   bench_database_recovery --benchmark_filter=items:10000/ the small files only
//   bench_database_recovery --benchmark_repetitions=3       medians, where the machine is shared

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_data_cache.h"
#include "forked_run.h"
#include "quillet/database_recovery.h"
#include "support/damaged_pages.h"
#include "support/temp_dir.h"
#include "used_database_file.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

enum class Damage { indexLeaf, itemsLeaf, itemsRoot, outboxLost };

// The first column of the first row of `sql` on the file at `path`, read-only; -1 on failure.
std::int64_t scalar(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::int64_t value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return value;
}

// Damages the file as `damage` says; the rows (or index entries) it cut off, or -1 when the page
// was not found.
std::int64_t damage(const fs::path& path, Damage damage) {
    using namespace quillet::testing;
    const auto leafAt = [&](const char* name, int share) -> std::int64_t {
        const std::int64_t leaves = scalar(path, ("SELECT COUNT(*) FROM dbstat WHERE name = '" +
                                                  std::string(name) + "' AND pagetype = 'leaf'")
                                                     .c_str());
        return leaves < share ? -1 : damageLeavesOf(path, name, {static_cast<int>(leaves / share)});
    };
    switch (damage) {
    case Damage::indexLeaf:
        return leafAt("ix_items_id_state", 2);
    case Damage::itemsLeaf:
        return leafAt("items", 4);
    case Damage::itemsRoot: {
        const std::int64_t rows = scalar(path, "SELECT COUNT(*) FROM items");
        return damageRootOf(path, "items") ? rows : -1;
    }
    case Damage::outboxLost: {
        const std::int64_t rows = scalar(path, "SELECT COUNT(*) FROM sync_outbox");
        return damagePagesOf(path, "sync_outbox") > 0 ? rows : -1;
    }
    }
    return -1;
}

void syncToDisk(const fs::path& path) {
    const int file = open(path.c_str(), O_RDONLY);
    if (file < 0) return;
    fsync(file);
    close(file);
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLite's own copy of the sound file and its search index built anew: what a recovery cannot
// beat, since it writes every row once and tokenizes every text once too.
int floorCopy(const fs::path& healthy, const fs::path& copy) {
    sqlite3* db = nullptr;
    sqlite3_stmt* vacuum = nullptr;
    bool ok = sqlite3_open_v2(healthy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &vacuum, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(vacuum, 1, copy.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
              sqlite3_step(vacuum) == SQLITE_DONE;
    sqlite3_finalize(vacuum);
    sqlite3_close_v2(db);
    db = nullptr;
    ok = ok && sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
         exec(db, "INSERT INTO items_fts(items_fts) VALUES('rebuild')");
    sqlite3_close_v2(db);
    if (!ok) throw std::runtime_error("the floor's copy failed");
    return 0;
}

struct Recovered {
    std::int64_t fromRows = 0;
    std::int64_t fromIndex = 0;
    std::int64_t lost = 0;
};

void recover(benchmark::State& state, Damage kind) {
    const auto items = static_cast<std::size_t>(state.range(0));
    fs::path healthy;
    try {
        healthy =
            cachedBenchFile("used-v" + std::to_string(usedFileFormat) + "-" + std::to_string(items) + ".db",
                            [&](const std::string& path) { makeUsedDatabaseFile(path, items); });
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const std::int64_t live = scalar(healthy, "SELECT COUNT(*) FROM items WHERE deleted_at IS NULL");
    const quillet::testing::TempDir work;
    const fs::path floorFile = work / "floor.db", damaged = work / "damaged.db",
                   recovered = work / "recovered.db";
    const Clock clock = Clock::fixed(benchNow, zoneId);

    for (auto _ : state) {
        fs::copy_file(healthy, damaged, fs::copy_options::overwrite_existing);
        const std::int64_t damagedRows = damage(damaged, kind);
        // On disk before either is timed, so neither pays for writing the copy back.
        syncToDisk(damaged);
        const auto floor = runForked<int>([&] { return floorCopy(healthy, floorFile); });
        fs::remove(floorFile);
        const auto recovery = runForked<Recovered>([&] {
            const DatabaseRecoveryReport report = DatabaseRecovery::recover(damaged, recovered, clock);
            return Recovered{report.itemsFromRows, report.itemsFromIndex, report.itemsLost};
        });
        for (const fs::path& file : {damaged, recovered})
            for (const char* suffix : {"", "-wal", "-shm"})
                fs::remove(file.string() + suffix);
        if (!floor || damagedRows < 0 || !recovery) {
            state.SkipWithError(!floor            ? "the floor failed"
                                : damagedRows < 0 ? "no page to damage"
                                                  : "the recovery failed");
            break;
        }
        state.SetIterationTime(recovery->seconds);
        state.counters["recovery_s"] = recovery->seconds;
        state.counters["floor_s"] = floor->seconds;
        state.counters["cpu_s"] = recovery->cpuSeconds;
        state.counters["floor_cpu_s"] = floor->cpuSeconds;
        state.counters["x_floor"] = recovery->seconds / floor->seconds;
        state.counters["cpu_x_floor"] = recovery->cpuSeconds / floor->cpuSeconds;
        state.counters["peak_mb"] = recovery->peakRssMb;
        state.counters["floor_peak_mb"] = floor->peakRssMb;
        state.counters["start_mb"] = recovery->startRssMb;
        state.counters["items"] = static_cast<double>(recovery->result.fromRows + recovery->result.fromIndex);
        state.counters["live"] = static_cast<double>(live);
        state.counters["from_index"] = static_cast<double>(recovery->result.fromIndex);
        state.counters["lost"] = static_cast<double>(recovery->result.lost);
        state.counters["cut_rows"] = static_cast<double>(damagedRows);
        state.counters["file_mb"] = static_cast<double>(fs::file_size(healthy)) / (1024.0 * 1024.0);
    }
}

void registerSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("items")->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(
        benchmark::kMillisecond);
}

void BM_RecoverIndexLeafDamaged(benchmark::State& state) {
    recover(state, Damage::indexLeaf);
}
BENCHMARK(BM_RecoverIndexLeafDamaged)->Apply(registerSizes);

void BM_RecoverItemsLeafDamaged(benchmark::State& state) {
    recover(state, Damage::itemsLeaf);
}
BENCHMARK(BM_RecoverItemsLeafDamaged)->Apply(registerSizes);

void BM_RecoverItemsRootDamaged(benchmark::State& state) {
    recover(state, Damage::itemsRoot);
}
BENCHMARK(BM_RecoverItemsRootDamaged)->Apply(registerSizes);

void BM_RecoverOutboxLost(benchmark::State& state) {
    recover(state, Damage::outboxLost);
}
BENCHMARK(BM_RecoverOutboxLost)->Apply(registerSizes);

} // namespace
