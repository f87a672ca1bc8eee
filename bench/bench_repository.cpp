// Storage speed on a file database in WAL mode: item creation against a floor of the same rows
// written with raw SQLite and cached statements, the today and all lists with hydration, and
// full-text search. Databases are filled through the repository's own createItem with items of
// realistic size: titles, bodies, 20 goals, 200 people, a few links each.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/repository.h"

namespace {

using namespace quillet;

constexpr const char* zoneId = "Asia/Jakarta";
// Items are captured one every `captureSpacing` seconds up to `benchNow`, so the newest fall on
// the local day of the lists.
constexpr Instant benchNow = 1738555506.789; // 2025-02-03T04:05:06.789Z
constexpr Instant historySpan = 120 * 86400.0;

constexpr std::array<const char*, 96> words{
    "rapat",    "tim",      "kopi",    "senja",    "laporan",   "anggaran", "kontrak", "vendor",
    "server",   "deploy",   "bug",     "invoice",  "tagihan",   "bayar",    "jadwal",  "klien",
    "proposal", "review",   "desain",  "aplikasi", "backup",    "database", "minio",   "docker",
    "kirim",    "email",    "telepon", "belanja",  "sayur",     "buah",     "roti",    "susu",
    "anak",     "sekolah",  "les",     "piano",    "dokter",    "gigi",     "obat",    "apotek",
    "mobil",    "servis",   "bensin",  "tol",      "parkir",    "kantor",   "rumah",   "listrik",
    "air",      "internet", "pulsa",   "token",    "arisan",    "keluarga", "liburan", "tiket",
    "pesawat",  "hotel",    "bandung", "jakarta",  "surabaya",  "bali",     "meeting", "agenda",
    "notulen",  "catatan",  "ide",     "buku",     "artikel",   "podcast",  "video",   "foto",
    "cetak",    "dokumen",  "pajak",   "asuransi", "bank",      "transfer", "saldo",   "cicilan",
    "gym",      "lari",     "yoga",    "makan",    "siang",     "malam",    "pagi",    "sore",
    "minggu",   "bulan",    "target",  "progress", "milestone", "sprint",   "release", "hotfix"};

constexpr std::array<const char*, 6> categories{"finance", "legal", "dev", "ops", "meeting", "personal"};

// A directory under the system temp folder, removed at scope end.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillet-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The fields of one generated item, the same for the same index.
struct ItemFields {
    std::string title;
    std::string rawText;
    std::string bodyMd;
    ItemKind kind = ItemKind::task;
    ItemStatus status = ItemStatus::todo;
    ItemPriority priority = ItemPriority::normal;
    std::optional<std::string> targetDate;
    std::optional<std::string> targetTime;
    std::vector<std::string> goalIds;
    std::vector<std::string> peopleNames;
    std::optional<std::string> categoryName;
    std::vector<std::string> subtasks;
    bool isPinned = false;
};

constexpr std::array<const char*, 20> syllables{"ba", "ka", "ri", "to", "su", "me", "lo", "ng", "pa", "di",
                                                "ja", "ra", "wi", "no", "ta", "sa", "ma", "ku", "le", "po"};
constexpr std::size_t rareWordCount = 2000;

// The j-th word of the wide vocabulary: three syllables, six letters.
std::string rareWord(std::size_t j) {
    return std::string(syllables[j % 20]) + syllables[(j / 20) % 20] + syllables[(j / 400) % 20];
}

std::string personName(std::size_t index) {
    return "Kontak " + std::to_string(index);
}

ItemFields itemFields(std::size_t index, Instant capturedAt, const std::vector<std::string>& goalIds,
                      const std::vector<std::string>& personIds) {
    std::mt19937 random(static_cast<std::uint32_t>(index) * 2654435761u + 1u);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto percent = [&](unsigned p) { return random() % 100 < p; };
    // Three words in ten are everyday ones, the rest come from a wide vocabulary of names and
    // terms, as in real notes.
    const auto word = [&] {
        return percent(30) ? std::string(words[pick(words.size())]) : rareWord(pick(rareWordCount));
    };
    const auto sentence = [&](std::size_t count) {
        std::string s;
        for (std::size_t w = 0; w < count; ++w)
            s += (w ? " " : "") + word();
        return s;
    };

    ItemFields f;
    f.kind = percent(25) ? ItemKind::note : ItemKind::task;
    const unsigned statusRoll = random() % 100;
    f.status = statusRoll < 60   ? ItemStatus::todo
               : statusRoll < 70 ? ItemStatus::waiting
               : statusRoll < 95 ? ItemStatus::done
                                 : ItemStatus::archived;
    const unsigned priorityRoll = random() % 100;
    f.priority = priorityRoll < 80   ? ItemPriority::normal
                 : priorityRoll < 95 ? ItemPriority::high
                                     : ItemPriority::urgent;
    f.isPinned = percent(2);

    f.title = std::string(words[pick(words.size())]) + " " + sentence(2 + pick(4));
    f.title[0] = static_cast<char>(f.title[0] - 'a' + 'A');
    f.rawText = f.title;
    if (percent(60)) {
        f.bodyMd = sentence(8 + pick(20)) + ".\n\n- " + sentence(4) + "\n- " + sentence(5);
        if (percent(15)) f.bodyMd += "\nhttps://docs.example.com/" + std::string(words[pick(words.size())]);
        if (percent(5)) {
            const std::size_t p = pick(personIds.size());
            f.bodyMd += "\nTanya [[person:" + personIds[p] + "|" + personName(p) + "]]";
        }
    }
    if (f.kind == ItemKind::task && percent(50)) {
        const std::int64_t offset = static_cast<std::int64_t>(pick(15)) - 7;
        f.targetDate = QuilletIDs::localTodayISO(capturedAt + 86400.0 * static_cast<double>(offset),
                                                 *timeZoneNamed(zoneId));
        if (percent(30)) f.targetTime = (pick(2) ? "09:00" : "15:30");
    }
    for (std::size_t n = percent(60) ? 1 + pick(2) : 0; n > 0; --n)
        f.goalIds.push_back(goalIds[pick(goalIds.size())]);
    for (std::size_t n = percent(50) ? 1 + pick(2) : 0; n > 0; --n) {
        std::string name = personName(pick(personIds.size()));
        if (f.peopleNames.empty() || f.peopleNames[0] != name) f.peopleNames.push_back(std::move(name));
    }
    for (const std::string& name : f.peopleNames)
        f.rawText += " @" + name.substr(name.find(' ') + 1);
    if (percent(30)) f.categoryName = categories[pick(categories.size())];
    if (percent(20))
        for (std::size_t n = 1 + pick(3); n > 0; --n)
            f.subtasks.push_back(sentence(2 + pick(3)));
    return f;
}

// A file database with 20 goals and 200 people, filled through the repository.
class Store {
public:
    Store()
        : clockNow_(std::make_shared<Instant>(benchNow - historySpan)),
          db_(std::make_shared<QuilletDatabase>(dir_.file("quillet.db"))),
          repo_(db_, Clock{[now = clockNow_] { return *now; }, [] { return timeZoneNamed(zoneId); }}) {
        for (int g = 0; g < 20; ++g)
            goalIds_.push_back(
                repo_.createGoal("Goal " + std::string(words[g * 3]), {}, std::nullopt, "").id);
        db_->inTransaction([&] {
            for (std::size_t p = 0; p < 200; ++p)
                personIds_.push_back(
                    repo_.createPerson(personName(p), "0812" + std::to_string(5550000 + p), "", {}, "", "")
                        .id);
        });
    }

    QuilletRepository& repo() { return repo_; }
    QuilletDatabase& db() { return *db_; }
    const std::vector<std::string>& goalIds() const { return goalIds_; }
    const std::vector<std::string>& personIds() const { return personIds_; }
    std::size_t count() const { return count_; }

    // Creates the next item `at` the given capture time.
    Item create(Instant at) {
        *clockNow_ = at;
        const ItemFields f = itemFields(count_++, at, goalIds_, personIds_);
        return repo_.createItem(f.title, f.rawText, f.kind, f.status, f.priority, f.bodyMd, f.targetDate,
                                f.targetTime, f.goalIds, f.peopleNames, f.categoryName, f.subtasks,
                                f.isPinned);
    }

    // `n` items spread evenly over the history, 5000 to a transaction; the clock ends at benchNow.
    void fill(std::size_t n) {
        for (std::size_t done = 0; done < n;) {
            db_->inTransaction([&] {
                for (std::size_t batch = 0; batch < 5000 && done < n; ++batch, ++done)
                    create(benchNow - historySpan +
                           historySpan * static_cast<double>(done + 1) / static_cast<double>(n));
            });
        }
        *clockNow_ = benchNow;
    }

private:
    ScratchDir dir_;
    std::shared_ptr<Instant> clockNow_;
    std::shared_ptr<QuilletDatabase> db_;
    QuilletRepository repo_;
    std::vector<std::string> goalIds_;
    std::vector<std::string> personIds_;
    std::size_t count_ = 0;
};

void BM_CreateItem(benchmark::State& state) {
    Store store;
    store.fill(1000);
    Instant at = benchNow;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.create(at += 1.0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateItem)->Unit(benchmark::kMicrosecond);

// The floor: the rows createItem writes for the same items (item and its full-text row through
// the schema's trigger, goal and people links, subtasks, an outbox row each), with statements
// prepared once, one transaction per item.
class RawWriter {
public:
    explicit RawWriter(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("open failed");
        exec("PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; "
             "PRAGMA synchronous = NORMAL;");
        item_ = prepare(
            R"SQL(INSERT INTO items (id, kind, title, raw_text, body_md, status, priority, target_date,
    target_time, category_id, is_pinned, completed_at, created_at, updated_at, updated_by_device)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))SQL");
        goal_ = prepare("INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES (?, ?, ?, ?)");
        person_ = prepare(
            "INSERT INTO item_people (id, item_id, person_id, role, updated_at) VALUES (?, ?, ?, ?, ?)");
        subtask_ = prepare("INSERT INTO subtasks (id, item_id, title, is_done, sort_order, updated_at) "
                           "VALUES (?, ?, ?, 0, ?, ?)");
        outbox_ = prepare("INSERT INTO sync_outbox (table_name, record_id, payload_json, base_server_seq, "
                          "client_updated_at) VALUES (?, ?, ?, 0, ?)");
        begin_ = prepare("BEGIN IMMEDIATE");
        commit_ = prepare("COMMIT");
    }
    ~RawWriter() {
        for (sqlite3_stmt* s : {item_, goal_, person_, subtask_, outbox_, begin_, commit_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    RawWriter(const RawWriter&) = delete;
    RawWriter& operator=(const RawWriter&) = delete;

    void write(const ItemFields& f, const std::vector<std::string>& personIds, Instant at) {
        const std::string id = QuilletIDs::uuidv7(at);
        const std::string now = QuilletIDs::utcNowISO(at);
        const std::string kind = rawValue(f.kind), status = rawValue(f.status),
                          priority = rawValue(f.priority);
        step(begin_, {});
        const std::optional<std::string> completedAt =
            f.status == ItemStatus::done ? std::optional<std::string>(now) : std::nullopt;
        // createItem's rule: an undated task is due on the local day of its capture.
        const std::optional<std::string> targetDate =
            f.targetDate               ? f.targetDate
            : f.kind == ItemKind::task ? std::optional<std::string>(QuilletIDs::localTodayISO(at, *zone_))
                                       : std::nullopt;
        const std::optional<std::string> category =
            f.categoryName ? std::optional<std::string>("01900000-0000-7000-8000-000000000001")
                           : std::nullopt;
        step(item_, {id, kind, f.title, f.rawText, f.bodyMd, status, priority, targetDate, f.targetTime,
                     category, f.isPinned ? "1" : "0", completedAt, now, now, "device"});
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
        const std::string role = f.status == ItemStatus::waiting ? "waiting_on" : "pic";
        for (const std::string& name : f.peopleNames) {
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
    void step(sqlite3_stmt* statement, const std::vector<std::optional<std::string>>& params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            if (params[i])
                sqlite3_bind_text(statement, index, params[i]->data(), static_cast<int>(params[i]->size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(statement, index);
        }
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    void outbox(const char* table, const std::string& recordId, const nlohmann::json& payload,
                const std::string& now) {
        step(outbox_, {table, recordId, payload.dump(), now});
    }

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
    RawWriter writer(store.db().path());
    std::size_t index = 1000;
    Instant at = benchNow;
    for (auto _ : state) {
        at += 1.0;
        writer.write(itemFields(index++, at, store.goalIds(), store.personIds()), store.personIds(), at);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateItemRawSqliteFloor)->Unit(benchmark::kMicrosecond);

void runList(benchmark::State& state, PillFilter filter) {
    Store store;
    store.fill(static_cast<std::size_t>(state.range(0)));
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto items = store.repo().queryItems(filter, std::nullopt, GoalSubFilter::all, "", false);
        listed = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["listed"] = static_cast<double>(listed);
}

void BM_QueryItemsToday(benchmark::State& state) {
    runList(state, PillFilter::today);
}
BENCHMARK(BM_QueryItemsToday)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_QueryItemsAll(benchmark::State& state) {
    runList(state, PillFilter::all);
}
BENCHMARK(BM_QueryItemsAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The drawer's search for an everyday word and a rarer one, done items shown.
void BM_Search(benchmark::State& state) {
    Store store;
    store.fill(static_cast<std::size_t>(state.range(0)));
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
