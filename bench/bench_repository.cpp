// Storage speed on a file database in WAL mode: item creation against a floor of the same rows
// written with raw SQLite and cached statements, the today and all lists with hydration, and
// full-text search. Databases are filled through the repository's own createItem with items of
// realistic size: titles, bodies, 20 goals, 200 people, a few links each.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/repository.h"

#include "repository_bench_store.h"

namespace {

using namespace bench;

// Item creation, alone (Arg 0) and beside an imported address book of Arg people the items never
// name: finding the named people must not grow with the people table.
void BM_CreateItemAmongPeople(benchmark::State& state) {
    // The benchmark argument, 0 or 2000, goes to the store's constructor before the timed loop
    // starts, so neither that setup nor the fill of 1,000 items is measured.
    Store store(static_cast<std::size_t>(state.range(0)));
    store.fill(1000);
    // Each creation moves the clock on one second before it runs, so the first timed item is
    // captured at benchNow + 1 and no two share an instant.
    Instant at = benchNow;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.create(at += 1.0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateItemAmongPeople)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The floor: the rows createItem writes for the same items (item and its full-text row through
// the schema's trigger, goal and people links, subtasks, an outbox row each), with statements
// prepared once, one transaction per item.
class RawWriter {
public:
    // Opens a database that must already exist with its schema: the flags do not include
    // SQLITE_OPEN_CREATE, and preparing a statement against an absent table throws.
    explicit RawWriter(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("open failed");
        // Foreign key enforcement, the busy timeout and the synchronous level belong to a
        // connection, not to the file, so they are set again here. With WAL and NORMAL, a commit
        // does not normally wait for a sync of the log to disk.
        exec("PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; "
             "PRAGMA synchronous = NORMAL;");
        // The fifteen placeholders are bound by position, so this column list and the value list
        // in write() must change together.
        item_ = prepare(
            R"SQL(INSERT INTO items (id, kind, title, raw_text, body_md, status, priority, target_date,
    target_time, category_id, is_pinned, completed_at, created_at, updated_at, updated_by_device)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))SQL");
        goal_ = prepare("INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES (?, ?, ?, ?)");
        person_ = prepare(
            "INSERT INTO item_people (id, item_id, person_id, role, updated_at) VALUES (?, ?, ?, ?, ?)");
        // is_done is a literal 0, which leaves five parameters for six columns.
        subtask_ = prepare("INSERT INTO subtasks (id, item_id, title, is_done, sort_order, updated_at) "
                           "VALUES (?, ?, ?, 0, ?, ?)");
        outbox_ = prepare("INSERT INTO sync_outbox (table_name, record_id, payload_json, base_server_seq, "
                          "client_updated_at) VALUES (?, ?, ?, 0, ?)");
        // IMMEDIATE takes the write lock at once, so any wait for another connection happens here
        // under the busy timeout and not midway through the inserts.
        begin_ = prepare("BEGIN IMMEDIATE");
        commit_ = prepare("COMMIT");
    }
    // Statements are finalized before the close because sqlite3_close refuses, with SQLITE_BUSY,
    // to close a connection that still has some.
    ~RawWriter() {
        for (sqlite3_stmt* s : {item_, goal_, person_, subtask_, outbox_, begin_, commit_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    // The writer owns its connection and statements; a copy would finalize and close them a second
    // time.
    RawWriter(const RawWriter&) = delete;
    RawWriter& operator=(const RawWriter&) = delete;

    // Writes one item and everything linked to it in a single transaction. The item row goes in
    // first, since the link and subtask rows carry its id and foreign keys are enforced. Each row
    // is followed by its own outbox row: an item with two distinct goals, one person and three
    // subtasks makes 1 + 2 + 1 + 3 = 7 rows and 7 outbox rows, not counting what triggers add.
    void write(const ItemFields& f, const std::vector<std::string>& personIds, Instant at) {
        const std::string id = QuilletIDs::uuidv7(at);
        const std::string now = QuilletIDs::utcNowISO(at);
        const std::string kind = rawValue(f.kind), status = rawValue(f.status),
                          priority = rawValue(f.priority);
        step(begin_, {});
        // Only an item created as done gets a completion time, equal to its creation time;
        // otherwise the column is null.
        const std::optional<std::string> completedAt =
            f.status == ItemStatus::done ? std::optional<std::string>(now) : std::nullopt;
        // createItem's rule: an undated task is due on the local day of its capture.
        const std::optional<std::string> targetDate =
            f.targetDate               ? f.targetDate
            : f.kind == ItemKind::task ? std::optional<std::string>(QuilletIDs::localTodayISO(at, *zone_))
                                       : std::nullopt;
        // Any category name maps to this one fixed id, so no lookup by name is part of the floor.
        const std::optional<std::string> category =
            f.categoryName ? std::optional<std::string>("01900000-0000-7000-8000-000000000001")
                           : std::nullopt;
        // step() binds text or null, so the pin flag travels as "1" or "0" here, while the JSON
        // payload below carries it as a number.
        step(item_, {id, kind, f.title, f.rawText, f.bodyMd, status, priority, targetDate, f.targetTime,
                     category, f.isPinned ? "1" : "0", completedAt, now, now, "device"});
        // Absent optional values are written as explicit JSON nulls, so the payload has the same
        // fifteen keys for every item.
        outbox(
            "items", id,
            nlohmann::json{{"id", id},
                           {"kind", kind},
                           {"title", f.title},
                           {"raw_text", f.rawText},
                           {"body_md", f.bodyMd},
                           {"status", status},
                           {"priority", priority},
                           {"target_date", targetDate ? nlohmann::json(*targetDate) : nlohmann::json()},
                           {"target_time", f.targetTime ? nlohmann::json(*f.targetTime) : nlohmann::json()},
                           {"category_id", category ? nlohmann::json(*category) : nlohmann::json()},
                           {"is_pinned", f.isPinned ? 1 : 0},
                           {"completed_at", completedAt ? nlohmann::json(*completedAt) : nlohmann::json()},
                           {"created_at", now},
                           {"updated_at", now},
                           {"updated_by_device", "device"}},
            now);
        // Goals already linked to this item, so that a repeated id gives one link: goal ids g1,
        // g2, g1 produce two link rows and two outbox rows.
        std::vector<std::string> linked;
        for (const std::string& goalId : f.goalIds) {
            if (std::find(linked.begin(), linked.end(), goalId) != linked.end()) continue;
            linked.push_back(goalId);
            const std::string linkId = QuilletIDs::uuidv7(at);
            step(goal_, {linkId, id, goalId, now});
            outbox("item_goals", linkId,
                   nlohmann::json{{"id", linkId}, {"item_id", id}, {"goal_id", goalId}, {"updated_at", now}},
                   now);
        }
        // The role follows from the item's status and is the same for everyone named on it.
        const std::string role = f.status == ItemStatus::waiting ? "waiting_on" : "pic";
        for (const std::string& name : f.peopleNames) {
            // The number after the first space in the name is the index into personIds: a name
            // like "Person 17" selects personIds[17]. The names must therefore carry a number
            // below the size of that list; text that is not a number makes stoul throw.
            const std::string personId = personIds[std::stoul(name.substr(name.find(' ') + 1))];
            const std::string linkId = QuilletIDs::uuidv7(at);
            step(person_, {linkId, id, personId, role, now});
            outbox("item_people", linkId,
                   nlohmann::json{{"id", linkId},
                                  {"item_id", id},
                                  {"person_id", personId},
                                  {"role", role},
                                  {"updated_at", now}},
                   now);
        }
        for (std::size_t i = 0; i < f.subtasks.size(); ++i) {
            const std::string subtaskId = QuilletIDs::uuidv7(at);
            // The position in the list, counted from 0, becomes the sort order.
            step(subtask_, {subtaskId, id, f.subtasks[i], std::to_string(i), now});
            outbox("subtasks", subtaskId,
                   nlohmann::json{{"id", subtaskId},
                                  {"item_id", id},
                                  {"title", f.subtasks[i]},
                                  {"is_done", 0},
                                  {"sort_order", i},
                                  {"updated_at", now}},
                   now);
        }
        step(commit_, {});
    }

private:
    // The caller owns the returned statement. Only the first statement in the text is compiled, so
    // SQL with several statements goes through exec().
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return statement;
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Runs a statement that returns no rows. Parameters are bound in order, nullopt as NULL and an
    // empty string as empty text; an empty list suits BEGIN and COMMIT.
    void step(sqlite3_stmt* statement, const std::vector<std::optional<std::string>>& params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] goes to the first placeholder.
            const int index = static_cast<int>(i + 1);
            if (params[i])
                sqlite3_bind_text(statement, index, params[i]->data(), static_cast<int>(params[i]->size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(statement, index);
        }
        // The result is kept and checked only after the reset, so the cached statement is ready
        // for its next use even when this run failed. Clearing the bindings keeps values of one
        // row from reaching the next.
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Serializing the payload happens inside the transaction and is part of the measured floor.
    void outbox(const char* table, const std::string& recordId, const nlohmann::json& payload,
                const std::string& now) {
        step(outbox_, {table, recordId, payload.dump(), now});
    }

    // Looked up once per writer, outside the timed loop. It decides the due day of undated tasks:
    // in a zone seven hours ahead of UTC, a capture at 20:00 UTC falls on the next calendar day.
    std::shared_ptr<const icu::TimeZone> zone_ = timeZoneNamed(zoneId);
    sqlite3* db_ = nullptr;
    sqlite3_stmt* item_ = nullptr;
    sqlite3_stmt* goal_ = nullptr;
    sqlite3_stmt* person_ = nullptr;
    sqlite3_stmt* subtask_ = nullptr;
    sqlite3_stmt* outbox_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
};

void BM_CreateItemRawSqliteFloor(benchmark::State& state) {
    Store store;
    store.fill(1000);
    // A second connection to the file the store has just filled, so both write paths meet tables
    // of the same starting size.
    RawWriter writer(store.db().path());
    // Continues the numbering after the 1,000 items of the fill.
    std::size_t index = 1000;
    Instant at = benchNow;
    for (auto _ : state) {
        at += 1.0;
        // Building the item's fields is timed together with writing them.
        writer.write(itemFields(index++, at, store.goalIds(), store.personIds()), store.personIds(), at);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateItemRawSqliteFloor)->Unit(benchmark::kMicrosecond);

// Filled stores of the list benchmarks, built once per size: filling 100,000 items takes minutes,
// and the lists only read.
Store& filledStore(std::size_t items) {
    static std::map<std::size_t, std::unique_ptr<Store>> stores;
    // The first request for a size inserts a null pointer; taking it by reference lets the
    // assignment below fill the map's own slot, which later calls find.
    auto& store = stores[items];
    if (!store) {
        store = std::make_unique<Store>();
        store->fill(items);
    }
    return *store;
}

// Shared body of the list benchmarks: no goal, no search text, done items not asked for. The store
// is fetched before the loop, so a first-time fill is not timed.
void runList(benchmark::State& state, PillFilter filter) {
    Store& store = filledStore(static_cast<std::size_t>(state.range(0)));
    std::size_t listed = 0;
    for (auto _ : state) {
        // The result lives for one iteration, so freeing the hydrated items counts towards the
        // time.
        const auto items = store.repo().queryItems(filter, std::nullopt, GoalSubFilter::all, "", false);
        listed = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    // The argument is the number of items stored; this counter shows how many of them the filter
    // returned.
    state.counters["listed"] = static_cast<double>(listed);
}

void BM_QueryItemsToday(benchmark::State& state) {
    runList(state, PillFilter::today);
}
BENCHMARK(BM_QueryItemsToday)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QueryItemsAll(benchmark::State& state) {
    runList(state, PillFilter::all);
}
BENCHMARK(BM_QueryItemsAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor of the all-items list: the same rows read with raw SQLite on a second connection
// (items in list order with their category, then the goal, people and subtask link rows), each
// cell copied into a string; no mapping, no links placed.
void BM_QueryItemsAllRawSqliteFloor(benchmark::State& state) {
    Store& store = filledStore(static_cast<std::size_t>(state.range(0)));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store.db().path().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("open failed");
    // A negative cache size is in KiB, so this allows 32 MiB of pages.
    sqlite3_exec(db, "PRAGMA cache_size = -32768;", nullptr, nullptr, nullptr);
    // The item query must stay first, because the loop below takes the listed count after
    // statement 0.
    const std::array<const char*, 6> statements{
        R"SQL(SELECT i.*, c.name AS category_name FROM items i
LEFT JOIN categories c ON c.id = i.category_id AND c.deleted_at IS NULL
WHERE i.deleted_at IS NULL AND i.status != 'archived' AND i.status != 'done'
ORDER BY CASE i.status WHEN 'done' THEN 1 ELSE 0 END ASC, i.is_pinned DESC,
    CASE i.priority WHEN 'urgent' THEN 0 WHEN 'high' THEN 1 ELSE 2 END ASC, i.created_at DESC)SQL",
        "SELECT id, title, palette_idx, color_hex FROM goals WHERE deleted_at IS NULL",
        "SELECT item_id, goal_id FROM item_goals WHERE deleted_at IS NULL",
        "SELECT item_id, person_id, role FROM item_people WHERE deleted_at IS NULL ORDER BY rowid",
        "SELECT id, name, phone, org FROM people WHERE deleted_at IS NULL",
        "SELECT item_id, id, title, is_done, sort_order FROM subtasks WHERE deleted_at IS NULL "
        "ORDER BY sort_order ASC, id ASC"};
    std::vector<sqlite3_stmt*> prepared;
    for (const char* sql : statements) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        prepared.push_back(statement);
    }
    std::size_t listed = 0;
    for (auto _ : state) {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t s = 0; s < prepared.size(); ++s) {
            sqlite3_stmt* statement = prepared[s];
            const int columns = sqlite3_column_count(statement);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                row.reserve(static_cast<std::size_t>(columns));
                for (int c = 0; c < columns; ++c) {
                    // The pointer is null for an SQL NULL, which becomes an empty string, and is
                    // otherwise valid only until the next step, hence the copy.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.emplace_back(text ? text : "");
                }
                rows.push_back(std::move(row));
            }
            // Rewinds the statement for the next iteration and lets its read transaction end.
            sqlite3_reset(statement);
            // rows gathers the results of all six queries, so only its size after the first equals
            // the number of items.
            if (s == 0) listed = rows.size();
        }
        benchmark::DoNotOptimize(rows.data());
    }
    for (sqlite3_stmt* statement : prepared)
        sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    state.counters["listed"] = static_cast<double>(listed);
}
// The same sizes as BM_QueryItemsAll, so the two can be compared line by line.
BENCHMARK(BM_QueryItemsAllRawSqliteFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The drawer's search for an everyday word and a rarer one, done items shown.
void BM_Search(benchmark::State& state) {
    Store& store = filledStore(static_cast<std::size_t>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        const auto items =
            store.repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "kopi bakari", true);
        found = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_Search)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
