#include "sim/sync_history.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "quillet/attachment.h"
#include "quillet/attachment_cache_file.h"
#include "quillet/database_recovery.h"
#include "quillet/http_transport.h"
#include "quillet/sync_client.h"
#include "sim/simulated_device.h"
#include "sim/simulated_transport.h"
#include "support/damaged_pages.h"
#include "support/power_cut_disk.h"
#include "support/temp_dir.h"
#include "sync_wire.h"

namespace quillet::sim {

using nlohmann::json;

namespace {

constexpr const char* hostURL = "http://host-pc.sim:8000";
// 2026-03-01T08:00:00Z.
constexpr double startTime = 1772352000.0;
constexpr int finalRounds = 12;

const std::vector<std::string> peopleNames = {"Ani", "Budi", "Citra", "Dewi", "Eko"};

struct Weighted {
    StepKind kind;
    int weight;
};

constexpr Weighted stepWeights[] = {
    {StepKind::createItem, 14},    {StepKind::editItem, 9},
    {StepKind::setDate, 4},        {StepKind::setStatus, 6},
    {StepKind::deleteItem, 4},     {StepKind::restoreItem, 3},
    {StepKind::relink, 7},         {StepKind::createGoal, 4},
    {StepKind::renameGoal, 4},     {StepKind::deleteGoal, 1},
    {StepKind::createPerson, 3},   {StepKind::renamePerson, 3},
    {StepKind::deletePerson, 1},   {StepKind::addFile, 5},
    {StepKind::editFile, 5},       {StepKind::deleteFile, 2},
    {StepKind::previewFile, 3},    {StepKind::moveClock, 3},
    {StepKind::sync, 20},          {StepKind::recover, 2},
    {StepKind::recoverWaiting, 2}, {StepKind::removeAwaitedParent, 2},
    {StepKind::powerCut, 2},       {StepKind::powerCutInSync, 3},
    {StepKind::powerCutOpeningFile, 2}, {StepKind::backUp, 1},
    {StepKind::restoreBackup, 1},  {StepKind::syncDownloadsRefused, 2},
    {StepKind::previewOffline, 2},
    {StepKind::takeBack, 2},       {StepKind::restorePerson, 1},
    {StepKind::removeRestored, 2},  {StepKind::backUpFolder, 1},
    {StepKind::changeWhilePushWaits, 2}, {StepKind::moveNoteDay, 2},
    {StepKind::damagePullAfterAck, 2},
};

struct InvariantBroken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void broken(const std::string& text) {
    throw InvariantBroken(text);
}

// A change the device recorded in its outbox.
struct LocalChange {
    int device;
    std::string deviceId;
    std::int64_t outboxId;
    std::string table;
    std::string recordId;
    json payload;
    std::int64_t base = 0;
};

// A column a change waiting at a recovery wrote, as the recovered file still held it: this device
// owes it to the Host PC.
struct OwedColumn {
    int device;
    std::string table;
    std::string recordId;
    std::string column;
    json value;
    std::int64_t base;
    // The Host PC's sequence when the file was recovered.
    std::int64_t recoveredAt;
    // Of an item back from the search index, the file's last pull: a removal after it is nobody's
    // the file can name, since a removal leaves the record's writer as it was.
    std::int64_t seenUpTo = std::numeric_limits<std::int64_t>::max();
    // The changes of the column waiting when it was owed, by outbox id, with the value each
    // carried: one of them sent later is no write of the user's after it. Ids, not a bound: a
    // renewed device may give out lower ones again.
    std::map<std::int64_t, json> waiting{};
    // The change the column was owed by, where it still waited then: a power cut that takes it
    // back takes the column back, whatever value the row holds after.
    std::optional<std::int64_t> waitingChange{};
    // The user changed the column again since: that change decides what the Host PC ends with.
    bool changedSince = false;
};

// Bytes a device wrote into an attachment's cache file.
struct FileEdit {
    int device;
    std::string attachmentId;
    std::string hash;
    bool superseded = false;
};

std::string shortId(const std::string& id) {
    return id.size() > 12 ? id.substr(id.size() - 12) : id;
}

std::string shown(const SQLValue& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string hashOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(missing)";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return wire::sha256Hex(bytes.str());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class HistoryRun {
public:
    HistoryRun(const Plan& plan, testing::PowerCutDisk& disk)
        : plan_(plan), disk_(disk), host_(HostPcModel::Options{.pullForm = plan.pullForm,
                                                  .oncePerOutboxId = true,
                                                  .conflictRestatesOriginal = true,
                                                  .reportsConflicts = !plan.silentMerges,
                                                  .pageCap = plan.pageCap,
                                                  .pageSizeSeed = plan.pageSeed}) {
        std::set<int> late;
        for (const Step& step : plan.steps)
            if (step.kind == StepKind::join) late.insert(step.device);
        devices_.resize(static_cast<std::size_t>(plan.devices));
        seenOutbox_.resize(static_cast<std::size_t>(plan.devices), 0);
        for (int i = 0; i < plan.devices; ++i)
            if (!late.contains(i)) join(i);
    }

    Outcome run() {
        Outcome outcome;
        try {
            for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
                const Step& step = plan_.steps[i];
                worldTime_ += step.pause;
                log_.push_back("#" + std::to_string(i) + " d" + std::to_string(step.device) + " " + stepName(step.kind));
                if (step.kind == StepKind::join) {
                    join(step.device);
                    continue;
                }
                if (!devices_[static_cast<std::size_t>(step.device)]) {
                    log_.back() += " (not joined yet)";
                    continue;
                }
                perform(step);
            }
            finish();
            check();
        } catch (const InvariantBroken& failure) {
            outcome.failure = failure.what();
        } catch (const std::exception& error) {
            outcome.failure = std::string("threw: ") + error.what();
        }
        outcome.log = std::move(log_);
        outcome.finalState = dump();
        return outcome;
    }

private:
    SimulatedDevice& device(int index) { return *devices_[static_cast<std::size_t>(index)]; }

    void join(int index) {
        auto& slot = devices_[static_cast<std::size_t>(index)];
        if (slot) return;
        const auto folder = folder_ / ("device" + std::to_string(index));
        std::filesystem::create_directories(folder);
        slot = std::make_unique<SimulatedDevice>(index, folder, &worldTime_,
                                                 0x51u * 1000003u + static_cast<unsigned>(index));
    }

    std::unique_ptr<QuilletSyncClient> client(SimulatedDevice& d, std::uint64_t seed, double faultRate,
                                              std::function<void(const HttpRequest&)> beforeSend = {}) {
        const auto folder = d.folder();
        SimulatedTransport::Road road{&host_, &worldTime_, faultRate,
                                      [this](const std::string& line) { log_.push_back("    " + line); },
                                      std::move(beforeSend),
                                      [this, folder] { return !offline_ && !disk_.isOff(folder); },
                                      [this](const HttpRequest& request) -> std::optional<int> {
                                          const bool download = request.method == "GET" &&
                                                                request.url.ends_with("/blob");
                                          if (downloadsRefused_ && download) return 503;
                                          return std::nullopt;
                                      },
                                      [this, folder](const HttpRequest& request) {
                                          if (meanwhile_) meanwhile_(request);
                                          if (armed_ && !armed_->byCommit && armed_->folder == folder &&
                                              ++armed_->count == armed_->at)
                                              disk_.powerOff(folder);
                                      }};
        return std::make_unique<QuilletSyncClient>(d.repo(), hostURL, "", d.cache(),
                                                   std::make_unique<SimulatedTransport>(road, seed));
    }

    SyncResult sync(SimulatedDevice& d, std::uint64_t seed, double faultRate) {
        recordOutbox(d);
        const bool comparing = d.repo().awaitsRecheck();
        const std::int64_t waitingUpTo =
            d.db().queryOne("SELECT COALESCE(MAX(id), 0) AS id FROM sync_outbox")->intOrZero("id");
        // The first push after the comparison finds the outbox as the comparison left it.
        std::vector<Queued> queued;
        bool seenQueued = false;
        // Raised after the run: the client takes any failure inside it for a failed request.
        std::optional<std::string> queuedTwice;
        auto c = client(d, seed, faultRate, [&](const HttpRequest& request) {
            if (!comparing || seenQueued || request.method != "POST" ||
                request.url.find("/api/v1/sync/push") == std::string::npos)
                return;
            seenQueued = true;
            try {
                checkEachChangeOnce(d, queued, waitingUpTo);
            } catch (const InvariantBroken& failure) {
                queuedTwice = failure.what();
            }
        });
        if (comparing) {
            log_.back() += " (compares first)";
            owe(d, takeWaiting(d));
            queued = outboxOf(d);
        }
        const std::size_t firstWrite = host_.writes().size();
        SyncResult result;
        try {
            result = c->syncOnce();
        } catch (const std::exception& error) {
            broken(std::string("sync threw: ") + error.what());
        }
        log_.push_back("  -> " + result.statusText + (result.error ? " [" + *result.error + "]" : ""));
        recordOutbox(d, true);
        if (queuedTwice) broken(*queuedTwice);
        checkStatus(d, result);
        if (comparing) checkNothingUndone(d, firstWrite, waitingUpTo);
        return result;
    }

    // An outbox entry as the device holds it.
    struct Queued {
        std::int64_t id;
        std::string table;
        std::string recordId;
        json payload;
    };

    std::vector<Queued> outboxOf(SimulatedDevice& d) {
        std::vector<Queued> out;
        for (const auto& row :
             d.db().query("SELECT id, table_name, record_id, payload_json FROM sync_outbox ORDER BY id"))
            out.push_back({row.intOrZero("id"), row.stringOrEmpty("table_name"),
                           row.stringOrEmpty("record_id"),
                           json::parse(row.stringOrEmpty("payload_json"), nullptr, false)});
        return out;
    }

    // Each change goes once: after the comparison no column of a record is queued with one value
    // twice in a row, unless the user wrote both (changes waiting before, up to `waitingUpTo`, or
    // the same ones moved, or with columns taken out).
    void checkEachChangeOnce(SimulatedDevice& d, const std::vector<Queued>& before,
                             std::int64_t waitingUpTo) {
        const std::vector<Queued> after = outboxOf(d);
        std::set<std::int64_t> present;
        for (const Queued& entry : after)
            present.insert(entry.id);
        std::vector<const Queued*> moved;
        for (const Queued& entry : before)
            if (!present.contains(entry.id) && entry.payload.is_object()) moved.push_back(&entry);
        const auto within = [](const json& part, const json& whole) {
            for (const auto& [column, value] : part.items())
                if (!whole.contains(column) || whole[column] != value) return false;
            return true;
        };
        std::map<std::vector<std::string>, std::pair<json, bool>> last;
        for (const Queued& entry : after) {
            if (!entry.payload.is_object()) continue;
            bool user = entry.id <= waitingUpTo;
            for (auto it = moved.begin(); !user && it != moved.end(); ++it)
                if ((*it)->table == entry.table && (*it)->recordId == entry.recordId &&
                    within(entry.payload, (*it)->payload)) {
                    user = true;
                    moved.erase(it);
                    break;
                }
            for (const auto& [column, value] : entry.payload.items()) {
                if (column == "id" || column == "updated_at" || column == "updated_by_device") continue;
                const std::vector<std::string> key{entry.table, entry.recordId, column};
                const auto found = last.find(key);
                if (found != last.end() && found->second.first == value && !(found->second.second && user))
                    broken("pushed twice: device " + std::to_string(d.index()) + " queued " + entry.table +
                           " " + entry.recordId + " " + column + " = " + value.dump() +
                           " again after its comparison");
                last[key] = {value, user};
            }
        }
    }

    // What the comparison after a recovery sent in this sync was made on the Host PC's latest
    // version: no column another device wrote after it goes back.
    void checkNothingUndone(SimulatedDevice& d, std::size_t firstWrite, std::int64_t waitingUpTo) {
        const auto& writes = host_.writes();
        for (std::size_t i = firstWrite; i < writes.size(); ++i) {
            const auto& w = writes[i];
            if (w.device != d.deviceId() || !w.outboxId || *w.outboxId <= waitingUpTo ||
                madeMeanwhile_.contains(*w.outboxId))
                continue;
            for (const auto& [col, value] : w.columns.items()) {
                if (col == "id" || col == "updated_at" || col == "updated_by_device") continue;
                for (std::size_t e = i; e-- > 0;) {
                    const auto& earlier = writes[e];
                    if (earlier.table != w.table || earlier.id != w.id || !earlier.columns.contains(col)) continue;
                    if (earlier.device != w.device && earlier.seq > w.base)
                        broken("undone: device " + std::to_string(d.index()) + " after its recovery wrote " +
                               w.table + " " + w.id + " " + col + " over seq " + std::to_string(earlier.seq) +
                               " of another device, on version " + std::to_string(w.base));
                    break;
                }
            }
        }
    }

    void checkStatus(SimulatedDevice& d, const SyncResult& result) {
        static const std::regex synced("^Synced \u00b7 [0-2][0-9]:[0-5][0-9]( \\(\u2191[0-9]+ \u2193[0-9]+\\)| \\([0-9]+ conflicts\\))?$");
        static const std::regex offline("^Offline( \u00b7 ([0-9]+) pending)?$");
        std::smatch match;
        if (result.ok) {
            if (!std::regex_match(result.statusText, synced) || result.error)
                broken("status text: a completed run reads \"" + result.statusText + "\"");
            return;
        }
        if (result.statusText == "Invalid API Key" && result.error == "401") return;
        if (std::regex_match(result.statusText, match, offline) && result.error) {
            const std::int64_t waiting = d.repo().outboxCount();
            const std::int64_t shownCount = match[2].matched ? std::stoll(match[2].str()) : 0;
            if (shownCount != waiting)
                broken("status text: \"" + result.statusText + "\" with " + std::to_string(waiting) + " waiting");
            return;
        }
        broken("status text: a failed run reads \"" + result.statusText + "\"");
    }

    // The outbox entries a local step added.
    // `bySync`: a sync wrote them (the comparison after a recovery), but for those the user made
    // while it ran.
    void recordOutbox(SimulatedDevice& d, bool bySync = false) {
        auto& seen = seenOutbox_[static_cast<std::size_t>(d.index())];
        for (const auto& row : d.db().query(
                 "SELECT id, table_name, record_id, payload_json, base_server_seq FROM sync_outbox WHERE id > ? "
                 "ORDER BY id",
                 {seen})) {
            LocalChange change{d.index(), d.deviceId(), row.intOrZero("id"), row.stringOrEmpty("table_name"),
                               row.stringOrEmpty("record_id"),
                               json::parse(row.stringOrEmpty("payload_json"), nullptr, false),
                               row.intOrZero("base_server_seq")};
            seen = change.outboxId;
            if (change.payload.is_object() && (!bySync || madeMeanwhile_.contains(change.outboxId)))
                for (OwedColumn& owed : owed_)
                    if (owed.device == change.device && owed.table == change.table &&
                        owed.recordId == change.recordId && change.payload.contains(owed.column))
                        owed.changedSince = true;
            changes_.push_back(std::move(change));
        }
    }

    bool hostHasBytes(const std::string& hash) const {
        for (const auto& [id, hashes] : host_.blobHistory())
            if (hashes.contains(hash)) return true;
        return false;
    }

    void fileWritten(SimulatedDevice& d, const std::string& attachmentId, const std::string& hash, std::size_t size) {
        sizeOfBytes_[hash] = static_cast<std::int64_t>(size);
        // An earlier version the Host PC never got is replaced by this one, as the user meant.
        for (auto& edit : edits_)
            if (edit.device == d.index() && edit.attachmentId == attachmentId && !edit.superseded &&
                !hostHasBytes(edit.hash))
                edit.superseded = true;
        edits_.push_back(FileEdit{d.index(), attachmentId, hash});
    }

    std::vector<std::string> filesWithBytes(SimulatedDevice& d) {
        std::vector<std::string> out;
        for (const auto& row : d.db().query(
                 "SELECT id, local_cache_path FROM attachments WHERE deleted_at IS NULL AND local_cache_path != '' "
                 "ORDER BY id"))
            if (std::filesystem::is_regular_file(row.stringOrEmpty("local_cache_path")))
                out.push_back(row.stringOrEmpty("id"));
        return out;
    }

    void perform(const Step& step) {
        SimulatedDevice& d = device(step.device);
        std::mt19937_64 random(step.seed);
        auto pick = [&](const std::vector<std::string>& from) -> std::optional<std::string> {
            if (from.empty()) return std::nullopt;
            return from[random() % from.size()];
        };
        auto someOf = [&](const std::vector<std::string>& from, std::size_t most) {
            std::vector<std::string> out;
            const std::size_t n = from.empty() ? 0 : random() % (std::min(most, from.size()) + 1);
            for (std::size_t i = 0; i < n; ++i) {
                const std::string& id = from[random() % from.size()];
                if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
            }
            return out;
        };
        auto number = [&] { return std::to_string(random() % 1000); };
        QuilletRepository& repo = d.repo();

        switch (step.kind) {
        case StepKind::createItem: {
            std::vector<std::string> people;
            for (std::size_t i = 0, n = random() % 3; i < n; ++i)
                people.push_back(peopleNames[random() % peopleNames.size()]);
            std::vector<std::string> subtasks;
            for (std::size_t i = 0, n = random() % 3; i < n; ++i)
                subtasks.push_back("step " + number());
            const auto kind = random() % 3 == 0 ? ItemKind::note : ItemKind::task;
            const auto status = static_cast<ItemStatus>(random() % 3);
            const auto priority = static_cast<ItemPriority>(random() % 3);
            std::optional<std::string> date;
            if (random() % 2) date = "2026-03-0" + std::to_string(1 + random() % 9);
            const Item item = repo.createItem("item " + number(), "", kind, status, priority, "body " + number(),
                                              date, std::nullopt, someOf(d.ids("goals"), 2), people, std::nullopt,
                                              subtasks, random() % 4 == 0);
            log_.back() += " " + shortId(item.id);
            break;
        }
        case StepKind::editItem: {
            const auto id = pick(d.ids("items"));
            if (!id) break;
            ItemPatch patch;
            switch (random() % 4) {
            case 0: patch.title = "item " + number(); break;
            case 1: patch.bodyMd = "body " + number(); break;
            case 2: patch.priority = static_cast<ItemPriority>(random() % 3); break;
            default: patch.isPinned = random() % 2 == 0; break;
            }
            if (random() % 3 == 0) patch.title = "item " + number();
            repo.updateItem(*id, patch);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::setDate: {
            const auto id = pick(d.ids("items"));
            if (!id) break;
            std::optional<std::string> date;
            if (random() % 3) date = "2026-03-1" + std::to_string(random() % 10);
            repo.setItemDate(*id, date);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::setStatus: {
            const auto id = pick(d.ids("items"));
            if (!id) break;
            ItemPatch patch;
            patch.status = static_cast<ItemStatus>(random() % 4);
            repo.updateItem(*id, patch);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::deleteItem: {
            const auto id = pick(d.ids("items"));
            if (!id) break;
            repo.deleteItem(*id);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::restoreItem: {
            const auto id = pick(d.deletedIds("items"));
            if (!id) break;
            repo.restoreItem(*id);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::relink: {
            const auto id = pick(d.ids("items"));
            if (!id) break;
            ItemPatch patch;
            if (random() % 3) patch.goalIds = someOf(d.ids("goals"), 2);
            if (random() % 2) patch.peopleIds = someOf(d.ids("people"), 2);
            repo.updateItem(*id, patch);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::createGoal:
            log_.back() += " " + shortId(repo.createGoal("goal " + number(), {}, std::nullopt, "").id);
            break;
        case StepKind::renameGoal: {
            const auto id = pick(d.ids("goals"));
            if (!id) break;
            repo.updateGoal(*id, "goal " + number(), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::deleteGoal: {
            const auto id = pick(d.ids("goals"));
            if (!id) break;
            repo.deleteGoal(*id);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::createPerson:
            log_.back() += " " + shortId(repo.createPerson(peopleNames[random() % peopleNames.size()] + " " + number(),
                                                           "", "", {}, "", "")
                                             .id);
            break;
        case StepKind::renamePerson: {
            const auto id = pick(d.ids("people"));
            if (!id) break;
            repo.updatePerson(*id, peopleNames[random() % peopleNames.size()] + " " + number(), std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::deletePerson: {
            const auto id = pick(d.ids("people"));
            if (!id) break;
            repo.deletePerson(*id);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::addFile: {
            const auto itemId = pick(d.ids("items"));
            if (!itemId) break;
            // Numbered as well: two draws may give one number.
            const std::string id = "file-" + std::to_string(d.index()) + "-" + std::to_string(random() % 1000000) +
                                   "-" + std::to_string(++filesAdded_);
            const std::string name = "note " + number() + ".txt";
            const std::string bytes = "bytes of " + id + " " + number();
            const auto path = attachmentCachePath(d.cache(), id, name);
            writeFile(path, bytes);
            const std::string hash = wire::sha256Hex(bytes);
            repo.addAttachment(id, *itemId, name, std::nullopt, "text/plain", static_cast<std::int64_t>(bytes.size()),
                               hash, path.string());
            fileWritten(d, id, hash, bytes.size());
            log_.back() += " " + id;
            break;
        }
        case StepKind::editFile: {
            const auto id = pick(filesWithBytes(d));
            if (!id) break;
            const auto stored = repo.getAttachment(*id);
            // Bytes no other edit writes: a file that holds them twice holds one edit twice.
            const std::string bytes = "edit of " + *id + " on d" + std::to_string(d.index()) + " " + number() +
                                      " #" + std::to_string(++fileEdits_);
            writeFile(stored->localCachePath, bytes);
            const std::string hash = wire::sha256Hex(bytes);
            repo.markAttachmentDirty(*id, static_cast<std::int64_t>(bytes.size()), hash);
            fileWritten(d, *id, hash, bytes.size());
            log_.back() += " " + *id;
            break;
        }
        case StepKind::deleteFile: {
            const auto id = pick(d.ids("attachments"));
            if (!id) break;
            repo.deleteAttachment(*id);
            log_.back() += " " + *id;
            break;
        }
        case StepKind::previewFile: {
            const auto id = pick(d.ids("attachments"));
            if (!id) break;
            const auto stored = repo.getAttachment(*id);
            log_.back() += " " + *id;
            const auto file = client(d, step.seed, plan_.faultRate)->ensureLatestAttachment(*stored);
            if (file && !std::filesystem::is_regular_file(*file))
                broken("preview: device " + std::to_string(d.index()) + " was given " + file->string() +
                       ", which does not exist");
            break;
        }
        case StepKind::moveClock:
            d.setSkew(static_cast<double>(static_cast<std::int64_t>(random() % 1201) - 600));
            log_.back() += " skew " + std::to_string(static_cast<int>(d.skew()));
            break;
        case StepKind::sync:
            sync(d, step.seed, plan_.faultRate);
            break;
        case StepKind::join:
            break;
        case StepKind::recover:
            recover(d, random, false);
            break;
        case StepKind::recoverWaiting:
            recover(d, random, true);
            break;
        case StepKind::powerCut:
            powerCut(d, random() % 4 == 0);
            break;
        case StepKind::powerCutInSync:
            armPowerCut(d, random() % 2 == 0, 1 + static_cast<int>(random() % 10));
            sync(d, step.seed, plan_.faultRate);
            powerCut(d, random() % 4 == 0);
            break;
        case StepKind::powerCutOpeningFile: {
            const auto id = pick(d.ids("attachments"));
            if (!id) break;
            log_.back() += " " + *id;
            armPowerCut(d, random() % 2 == 0, 1 + static_cast<int>(random() % 3));
            if (const auto stored = d.repo().getAttachment(*id))
                client(d, step.seed, plan_.faultRate)->ensureLatestAttachment(*stored);
            powerCut(d, random() % 4 == 0);
            break;
        }
        case StepKind::backUp:
            backUp(d, false);
            break;
        case StepKind::backUpFolder:
            backUp(d, true);
            break;
        case StepKind::restoreBackup:
            restoreBackup(d);
            break;
        case StepKind::syncDownloadsRefused:
            downloadsRefused_ = true;
            sync(d, step.seed, plan_.faultRate);
            downloadsRefused_ = false;
            break;
        case StepKind::previewOffline: {
            const auto id = pick(d.ids("attachments"));
            if (!id) break;
            log_.back() += " " + *id;
            offline_ = true;
            const auto stored = d.repo().getAttachment(*id);
            const auto file = client(d, step.seed, 0)->ensureLatestAttachment(*stored);
            offline_ = false;
            if (file && !std::filesystem::is_regular_file(*file))
                broken("preview: device " + std::to_string(d.index()) + " was given " + file->string() +
                       ", which does not exist");
            break;
        }
        case StepKind::removeAwaitedParent: {
            std::vector<std::pair<std::string, std::string>> awaited;
            for (const auto& row :
                 d.db().query("SELECT DISTINCT 'goals' AS tbl, json_extract(k.record_json, '$.goal_id') AS "
                              "id FROM kept_changes k "
                              "WHERE k.table_name = 'item_goals' AND json_valid(k.record_json) AND "
                              "json_extract(k.record_json, "
                              "'$.goal_id') IN (SELECT id FROM goals WHERE deleted_at IS NULL) UNION SELECT "
                              "DISTINCT 'people', "
                              "json_extract(k.record_json, '$.person_id') FROM kept_changes k WHERE "
                              "k.table_name = 'item_people' "
                              "AND json_valid(k.record_json) AND json_extract(k.record_json, '$.person_id') "
                              "IN (SELECT id FROM "
                              "people WHERE deleted_at IS NULL) ORDER BY 1, 2"))
                awaited.emplace_back(row.stringOrEmpty("tbl"), row.stringOrEmpty("id"));
            if (awaited.empty()) {
                log_.back() += " (none awaited)";
                break;
            }
            const auto& [table, id] = awaited[random() % awaited.size()];
            if (table == "goals")
                repo.deleteGoal(id);
            else
                repo.deletePerson(id);
            log_.back() += " " + table + " " + shortId(id);
            break;
        }
        case StepKind::takeBack:
            takeBack(d, random);
            break;
        case StepKind::restorePerson: {
            const auto id = pick(d.deletedIds("people"));
            if (!id) break;
            const auto row = d.db().queryOne("SELECT name, phone, org, note FROM people WHERE id = ?", {*id});
            repo.restorePerson(*id, row->stringOrEmpty("name").empty() ? "Ani" : row->stringOrEmpty("name"),
                               row->stringOrEmpty("phone"), row->stringOrEmpty("org"), {}, row->stringOrEmpty("note"),
                               std::nullopt);
            log_.back() += " " + shortId(*id);
            break;
        }
        case StepKind::removeRestored:
            removeRestored(d, random);
            break;
        case StepKind::changeWhilePushWaits:
            changeWhilePushWaits(d, random, step.seed);
            break;
        case StepKind::moveNoteDay: {
            std::vector<std::string> notes;
            for (const auto& row : d.db().query("SELECT id FROM items WHERE kind = 'note' AND deleted_at IS NULL ORDER BY id"))
                notes.push_back(row.stringOrEmpty("id"));
            const auto id = pick(notes);
            if (!id) {
                log_.back() += " (no note)";
                break;
            }
            const std::string day = "2026-0" + std::to_string(2 + random() % 3) + "-1" + std::to_string(random() % 10);
            repo.setItemDate(*id, day);
            log_.back() += " " + shortId(*id) + " to " + day;
            break;
        }
        case StepKind::damagePullAfterAck:
            damagePullAfterAck(d, random, step.seed);
            break;
        }
        recordOutbox(d);
    }

    // A change of the item `id` as a user makes it: its status, priority or title.
    void changeItem(SimulatedDevice& d, const std::string& id, std::mt19937_64& random) {
        const auto item = d.repo().getItem(id);
        if (!item) return;
        switch (random() % 3) {
        case 0:
            d.repo().updateItem(id, ItemPatch{.status = static_cast<ItemStatus>(
                                                  (static_cast<int>(item->status) + 1 + random() % 3) % 4)});
            break;
        case 1:
            d.repo().updateItem(id, ItemPatch{.priority = static_cast<ItemPriority>(
                                                  (static_cast<int>(item->priority) + 1 + random() % 2) % 3)});
            break;
        default: d.repo().updateItem(id, ItemPatch{.title = "item " + std::to_string(random() % 1000)});
        }
    }

    // A live item, one the Host PC holds where there is one; none where the device has none.
    std::optional<std::string> heldItem(SimulatedDevice& d, std::mt19937_64& random) {
        const std::vector<std::string> live = d.ids("items");
        std::vector<std::string> held;
        for (const std::string& id : live)
            if (host_.record("items", id)) held.push_back(id);
        const std::vector<std::string>& from = held.empty() ? live : held;
        if (from.empty()) return std::nullopt;
        return from[random() % from.size()];
    }

    // A held item (see heldItem) changed, named in the step's log line; none where the device has
    // no item.
    std::optional<std::string> changeHeldItem(SimulatedDevice& d, std::mt19937_64& random) {
        const auto id = heldItem(d, random);
        if (!id) {
            log_.back() += " (no item)";
            return std::nullopt;
        }
        log_.back() += " " + shortId(*id);
        changeItem(d, *id, random);
        recordOutbox(d);
        return id;
    }

    // The sync runs on its own thread while the window stays in use: the item changed, its push
    // taken by the Host PC, and changed again before the reply comes.
    void changeWhilePushWaits(SimulatedDevice& d, std::mt19937_64& random, std::uint64_t seed) {
        const auto id = changeHeldItem(d, random);
        if (!id) return;
        bool changed = false;
        meanwhile_ = [&](const HttpRequest& request) {
            if (changed || request.method != "POST" || request.url.find("/api/v1/sync/push") == std::string::npos)
                return;
            changed = true;
            changeItem(d, *id, random);
            log_.push_back("    meanwhile the item changes again");
            madeMeanwhile_.insert(
                d.db().queryOne("SELECT COALESCE(MAX(id), 0) AS id FROM sync_outbox")->intOrZero("id"));
        };
        sync(d, seed, plan_.faultRate);
        meanwhile_ = {};
        recordOutbox(d);
        if (random() % 2) return;
        const std::vector<std::string> live = d.ids("items");
        // The pull may have brought its removal, and every other's.
        if (live.empty()) return;
        const int edits = 40 + static_cast<int>(random() % 20);
        for (int i = 0; i < edits; ++i)
            d.repo().updateItem(live[random() % live.size()],
                                ItemPatch{.bodyMd = "body " + std::to_string(random() % 1000) + " " + std::string(60, 'x')});
        if (!d.repo().getItem(*id)) return;
        changeItem(d, *id, random);
        changeItem(d, *id, random);
        log_.back() += ", " + std::to_string(edits) + " other edits, and two more changes of it;";
        recordOutbox(d);
        checkpoint(d);
        recover(d, random, false, lastOutboxLeaf);
    }

    // The item changed and synced with the file in use; then a bit of the last frame of a page the
    // sync wrote twice flipped (the later write a pull's, or a conflict's, after an
    // acknowledgement's), and the file recovered.
    void damagePullAfterAck(SimulatedDevice& d, std::mt19937_64& random, std::uint64_t seed) {
        const auto id = changeHeldItem(d, random);
        if (!id) return;
        const std::size_t before = testing::logFramesOf(d.databasePath().string() + "-wal").size();
        sync(d, seed, plan_.faultRate);
        recordOutbox(d);
        const std::uint64_t pick = random();
        recover(
            d, random, false,
            [before, pick](const std::string& damaged) {
                const auto frames = testing::logFramesOf(damaged + "-wal");
                if (frames.empty()) return std::string("no log to damage");
                const std::size_t from = before < frames.size() ? before : 0;
                std::map<std::int64_t, std::vector<std::size_t>> written;
                for (std::size_t f = from; f < frames.size(); ++f)
                    written[frames[f].page].push_back(f);
                std::vector<std::size_t> again;
                for (const auto& [page, at] : written)
                    if (at.size() > 1) again.push_back(at.back());
                const std::size_t frame = again.empty() ? frames.size() - 1 : again[pick % again.size()];
                const std::size_t size = frames.size() > 1 ? frames[1].offset - frames[0].offset - 24 : 4096;
                testing::flipBitAt(damaged + "-wal", frames[frame].offset + 24 + (pick >> 8) % size);
                return "a bit of the sync's frame of page " + std::to_string(frames[frame].page);
            },
            true);
    }

    static std::string lastOutboxLeaf(const std::string& damaged) {
        testing::damageLeavesOf(damaged, "sync_outbox", {-1});
        return "the outbox's last leaf";
    }

    // The file's latest pages written into it, so that damage to them stands: a log holding them
    // would give them back whole.
    static void checkpoint(SimulatedDevice& d) { d.db().execScript("PRAGMA wal_checkpoint(TRUNCATE)"); }

    // Offline, a change of one item and many edits of others, the change taken back last; then the
    // outbox's last leaf, which holds the taking back, damaged and the file recovered. The row holds
    // what the user left; the change taken back must not go.
    void takeBack(SimulatedDevice& d, std::mt19937_64& random) {
        QuilletRepository& repo = d.repo();
        const std::vector<std::string> live = d.ids("items");
        if (live.empty()) {
            log_.back() += " (no item)";
            return;
        }
        // One the Host PC holds, where there is one: of another the comparison sends the row whole.
        std::vector<std::string> held;
        for (const std::string& id : live)
            if (host_.record("items", id)) held.push_back(id);
        const std::vector<std::string>& from = held.empty() ? live : held;
        const std::string id = from[random() % from.size()];
        const Item item = *repo.getItem(id);
        std::function<void()> back;
        switch (random() % 4) {
        case 0:
            repo.deleteItem(id);
            back = [&repo, id] { repo.restoreItem(id); };
            log_.back() += " removes " + shortId(id);
            break;
        case 1:
            repo.updateItem(id, ItemPatch{.status = static_cast<ItemStatus>((static_cast<int>(item.status) + 1 +
                                                                             static_cast<int>(random() % 3)) % 4)});
            back = [&repo, id, status = item.status] { repo.updateItem(id, ItemPatch{.status = status}); };
            log_.back() += " sets the status of " + shortId(id);
            break;
        case 2:
            repo.updateItem(id, ItemPatch{.priority = static_cast<ItemPriority>((static_cast<int>(item.priority) + 1 +
                                                                                 static_cast<int>(random() % 2)) % 3)});
            back = [&repo, id, priority = item.priority] { repo.updateItem(id, ItemPatch{.priority = priority}); };
            log_.back() += " sets the priority of " + shortId(id);
            break;
        default:
            repo.updateItem(id, ItemPatch{.title = "item " + std::to_string(1000 + random() % 1000)});
            back = [&repo, id, title = item.title] { repo.updateItem(id, ItemPatch{.title = title}); };
            log_.back() += " retitles " + shortId(id);
        }
        std::vector<std::string> others;
        for (const std::string& other : live)
            if (other != id) others.push_back(other);
        const int edits = 40 + static_cast<int>(random() % 20);
        for (int i = 0; i < edits; ++i) {
            const std::string body = "body " + std::to_string(random() % 1000) + " " + std::string(60, 'x');
            if (others.empty())
                others.push_back(repo.createItem("note " + std::to_string(i), "", ItemKind::note, ItemStatus::todo,
                                                 ItemPriority::normal, body)
                                     .id);
            else
                repo.updateItem(others[random() % others.size()], ItemPatch{.bodyMd = body});
        }
        back();
        log_.back() += ", " + std::to_string(edits) + " other edits, and takes it back;";
        recordOutbox(d);
        checkpoint(d);
        recover(d, random, false, lastOutboxLeaf);
    }

    // An item or person whose record on the Host PC took a removal and then a write that took it
    // back (another device's restore, or this one's), preferably one another device wrote since
    // this one's version, is removed here; the removal is lost with the outbox before any sync, now
    // and then with a leaf of the items. Where there is none yet, one is made so: removed and
    // restored here and synced, then edited on another device and synced there, each sync with the
    // history's faults.
    void removeRestored(SimulatedDevice& d, std::mt19937_64& random) {
        std::vector<std::pair<std::string, std::string>> restored;
        std::vector<std::pair<std::string, std::string>> writtenSince;
        for (const char* table : {"items", "people"})
            for (const std::string& id : d.ids(table)) {
                bool removed = false;
                bool back = false;
                for (const auto& write : host_.writes()) {
                    if (write.table != table || write.id != id || !write.columns.contains("deleted_at")) continue;
                    back = back || (removed && write.columns["deleted_at"].is_null());
                    removed = removed || !write.columns["deleted_at"].is_null();
                }
                const auto record = host_.record(table, id);
                if (!back || !record || deleted(*record)) continue;
                restored.emplace_back(table, id);
                const auto row = d.db().queryOne("SELECT server_seq FROM " + std::string(table) + " WHERE id = ?", {id});
                if (record->value("server_seq", std::int64_t{0}) > row->intOrZero("server_seq"))
                    writtenSince.emplace_back(table, id);
            }
        std::pair<std::string, std::string> chosen;
        if (!writtenSince.empty()) {
            chosen = writtenSince[random() % writtenSince.size()];
            log_.back() += " " + chosen.first + " " + shortId(chosen.second) + ", written elsewhere since";
        } else if (!restored.empty() && random() % 2 == 0) {
            chosen = restored[random() % restored.size()];
            log_.back() += " " + chosen.first + " " + shortId(chosen.second);
        } else {
            std::vector<std::pair<std::string, std::string>> held;
            for (const char* table : {"items", "people"})
                for (const std::string& id : d.ids(table))
                    if (host_.record(table, id)) held.emplace_back(table, id);
            std::vector<int> others;
            for (int i = 0; i < plan_.devices; ++i)
                if (i != d.index() && devices_[static_cast<std::size_t>(i)]) others.push_back(i);
            if (held.empty() || others.empty()) {
                log_.back() += " (none brought back, none held)";
                return;
            }
            chosen = held[random() % held.size()];
            const auto& [table, id] = chosen;
            SimulatedDevice& other = device(others[random() % others.size()]);
            log_.back() += " " + table + " " + shortId(id) + ", removed and restored here, edited on d" +
                           std::to_string(other.index());
            if (table == "items") {
                d.repo().deleteItem(id);
                d.repo().restoreItem(id);
            } else {
                const auto row = d.db().queryOne("SELECT name FROM people WHERE id = ?", {id});
                d.repo().deletePerson(id);
                d.repo().restorePerson(id, row->stringOrEmpty("name"), "", "", {}, "", std::nullopt);
            }
            recordOutbox(d);
            sync(d, random(), plan_.faultRate);
            sync(other, random(), plan_.faultRate);
            worldTime_ += 1;
            if (table == "items")
                other.repo().updateItem(id, ItemPatch{.title = "item " + std::to_string(random() % 1000)});
            else
                other.repo().updatePerson(id, peopleNames[random() % peopleNames.size()] + " " +
                                                  std::to_string(random() % 1000),
                                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            recordOutbox(other);
            sync(other, random(), plan_.faultRate);
            worldTime_ += 1;
            log_.push_back("  then removed here");
        }
        const auto& [table, id] = chosen;
        if (table == "items")
            d.repo().deleteItem(id);
        else
            d.repo().deletePerson(id);
        log_.back() += ";";
        recordOutbox(d);
        checkpoint(d);
        const bool itemRow = table == "items" && random() % 3 == 0;
        recover(d, random, false, [itemRow](const std::string& damaged) {
            if (itemRow) testing::damageOneLeafOf(damaged, "items");
            testing::damagePagesOf(damaged, "sync_outbox");
            return std::string(itemRow ? "an items leaf and the outbox" : "every outbox page");
        });
    }

    // Damages the device's file (checkpointed, or with its latest pages still in the log) in a way
    // `random` picks, recovers it and goes on with the recovered file. The changes still waiting
    // become columns owed: those the recovered file holds.
    // `inUse`: the file is copied with its log as it stands, and `damage` the only fault.
    void recover(SimulatedDevice& d, std::mt19937_64& random, bool waiting,
                 const std::function<std::string(const std::string&)>& damage = {}, bool inUse = false) {
        const auto folder = d.databasePath().parent_path();
        const std::string damaged = (folder / "damaged.db").string();
        const std::string recovered = (folder / ("recovered-" + std::to_string(++recoveries_) + ".db")).string();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(damaged + suffix);
        // What the file holds that a sync still owes: the mark of a recovery before its first sync,
        // pulled changes kept for their parent.
        const bool marked = d.repo().awaitsRecheck();
        const bool kept = d.repo().keptChangeCount() > 0;
        const std::vector<LocalChange> owedBefore = takeWaiting(d);
        // The log is copied while the file is still open, as a crash leaves it.
        const bool inLog = inUse || random() % 2 == 0;
        if (!inLog) d.db().close();
        std::filesystem::copy_file(d.databasePath(), damaged);
        if (inLog && std::filesystem::exists(d.databasePath().string() + "-wal"))
            std::filesystem::copy_file(d.databasePath().string() + "-wal", damaged + "-wal");
        using namespace testing;
        if (damage) {
            log_.back() += " " + damage(damaged);
        } else if (!waiting) {
            const unsigned kind = static_cast<unsigned>(random() % 5);
            switch (kind) {
            case 0:
                damagePagesOf(damaged, "sync_outbox");
                break;
            case 1:
                damageOneLeafOf(damaged, "sync_outbox");
                break;
            case 2:
                tearFirstPage(damaged);
                break;
            case 3:
                damageOneLeafOf(damaged, "items");
                damagePagesOf(damaged, "sync_outbox");
                break;
            default:
                damagePagesOf(damaged, "sync_state");
                damageOneLeafOf(damaged, "sync_outbox");
            }
            static const char* kinds[] = {"every outbox page", "an outbox leaf", "page 1 torn",
                                          "an items leaf and the outbox",
                                          "the sync state and an outbox leaf"};
            log_.back() += std::string(" ") + kinds[kind];
        } else {
            enum class Kind { mark, outboxWhileKept, parentAndOutbox };
            // Mostly what the file's state calls for, where it holds a mark or kept changes.
            std::vector<Kind> kinds;
            if (marked) kinds.push_back(Kind::mark);
            if (kept) kinds.push_back(Kind::outboxWhileKept);
            if (kinds.empty() || random() % 4 == 0) kinds = {Kind::parentAndOutbox};
            switch (kinds[random() % kinds.size()]) {
            case Kind::mark: {
                const char* table = random() % 2 ? "sync_recheck" : "sync_recheck_copy";
                damagePagesOf(damaged, table);
                log_.back() += std::string(" the pages of ") + table;
                break;
            }
            case Kind::outboxWhileKept:
                if (random() % 2)
                    damagePagesOf(damaged, "sync_outbox");
                else
                    damageOneLeafOf(damaged, "sync_outbox");
                log_.back() += " the outbox, pulled changes waiting";
                break;
            case Kind::parentAndOutbox: {
                const char* table = random() % 2 ? "goals" : "people";
                damagePagesOf(damaged, table);
                damagePagesOf(damaged, "sync_outbox");
                log_.back() += std::string(" the ") + table + " and the outbox";
                break;
            }
            }
        }
        log_.back() += inLog ? ", in the log" : ", checkpointed";
        if (inLog && !inUse) damageLog(damaged + "-wal", random);

        const DatabaseRecoveryReport report = DatabaseRecovery::recover(damaged, recovered, d.repo().clock());
        if (report.nothingRead()) broken("recovery: nothing could be read of device " + std::to_string(d.index()));
        if (report.firstSyncCompares) log_.back() += " (marked)";
        d.reopen(recovered);
        // The recovery syncs the file it wrote; the damaged one and its copies are done with. A
        // backup from before the recovery is of another file now.
        disk_.forget(folder);
        backups_.erase(d.index());
        seenOutbox_[static_cast<std::size_t>(d.index())] =
            d.db().queryOne("SELECT COALESCE(MAX(id), 0) AS id FROM sync_outbox")->intOrZero("id");

        // A file whose record the damage took, or took back to before it named a cache file, goes
        // with it: its bytes have nothing to reach the Host PC by.
        dropEditsLeadingNowhere(d, false);

        // What a recovery before owed and this one lost is lost to the damage; of an item now back
        // from the search index, only its texts and its removal are still owed.
        std::set<std::string> fromIndex;
        std::int64_t seenUpTo = 0;
        if (d.repo().awaitsRecheck()) {
            fromIndex = itemsFromIndex(d);
            const auto mark = d.db().queryOne("SELECT json_extract(detail, '$.last_pulled_seq') AS seq FROM "
                                              "sync_recheck WHERE id = 'mark'");
            seenUpTo = mark ? mark->intOrZero("seq") : 0;
        }
        // Where this recovery lost the mark's details, or read the row from a page that may hold
        // an older copy of it, a value an earlier one found the user took back, a change of it
        // still waiting, cannot be told from one a recovery reset or an older copy held: the
        // waiting change goes.
        const bool markLost =
            d.repo().awaitsRecheck() &&
            d.db().queryOne("SELECT 1 AS found FROM sync_recheck WHERE id = 'mark' AND json_valid(detail) AND "
                            "json_extract(detail, '$.lost') = 1");
        std::erase_if(owed_, [&](const OwedColumn& owed) {
            if (owed.device != d.index()) return false;
            std::int64_t takenBack = 0;
            for (const auto& row : d.db().query("SELECT id, payload_json FROM sync_outbox WHERE table_name = ? AND "
                                                "record_id = ? ORDER BY id",
                                                {owed.table, owed.recordId})) {
                const json patch = json::parse(row.stringOrEmpty("payload_json"), nullptr, false);
                if (patch.is_object() && patch.contains(owed.column))
                    takenBack = patch[owed.column] != owed.value ? row.intOrZero("id") : 0;
            }
            if (takenBack > 0 && d.repo().awaitsRecheck()) {
                const auto untrusted = d.db().queryOne(
                    "SELECT json_extract(detail, '$.outbox_up_to') AS up_to FROM sync_recheck WHERE id = ? AND "
                    "json_valid(detail)",
                    {"untrusted/" + owed.table + "/" + owed.recordId});
                if (markLost || (untrusted && untrusted->intOrZero("up_to") >= takenBack)) return true;
            }
            if (owed.table == "items" && fromIndex.contains(owed.recordId) && owed.column != "title" &&
                owed.column != "raw_text" && owed.column != "body_md" && owed.column != "deleted_at")
                return true;
            const auto row = d.db().queryOne("SELECT * FROM " + owed.table + " WHERE id = ?", {owed.recordId});
            const SQLValue* held = row ? row->values.find(owed.column) : nullptr;
            return !held || !same(owed.value, *held);
        });
        owe(d, owedBefore);
        for (OwedColumn& owed : owed_)
            if (owed.device == d.index() && owed.table == "items" && fromIndex.contains(owed.recordId))
                owed.seenUpTo = std::min(owed.seenUpTo, seenUpTo);
    }

    // The power goes after the device's `at`th commit, or once the Host PC has taken its `at`th
    // request, in what runs next.
    void armPowerCut(SimulatedDevice& d, bool byCommit, int at) {
        const auto folder = d.folder();
        armed_ = Armed{folder, byCommit, at, 0};
        log_.back() += std::string(" (the power goes after ") + (byCommit ? "commit " : "request ") +
                       std::to_string(at) + ")";
        if (byCommit)
            disk_.onCommit(folder, [this, folder, at, count = std::make_shared<int>(0)] {
                if (++*count == at) disk_.powerOff(folder);
            });
    }

    // The power goes now, if it has not yet: the file is what its last sync to disk left, and
    // renames into folders not synced since are gone, unless the file system wrote them out
    // already (`renamesKept`).
    void powerCut(SimulatedDevice& d, bool renamesKept) {
        disk_.onCommit(d.folder(), {});
        armed_.reset();
        log_.push_back(std::string("  power cut") + (disk_.isOff(d.folder()) ? " (gone during the step)" : "") +
                       (renamesKept ? ", renames kept" : ""));
        const std::set<std::int64_t> before = outboxIds(d);
        d.powerCut(disk_, renamesKept);
        afterFileWentBack(d, before);
    }

    // The app is closed, its file copied aside (`whole`: with the mark beside it, as a backup of
    // the folder takes it), and the app started again.
    void backUp(SimulatedDevice& d, bool whole) {
        const auto path = d.databasePath();
        d.db().close();
        const auto copy = d.folder() / "backup.db";
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(copy.string() + "-sent");
        const std::filesystem::path mark = path.string() + "-sent";
        if (whole && std::filesystem::exists(mark)) std::filesystem::copy_file(mark, copy.string() + "-sent");
        d.reopen(path);
        backups_[d.index()] = whole;
    }

    // The app is closed, the copy put back in its file's place (with the mark as it was, where the
    // copy took the folder), and the app started again.
    void restoreBackup(SimulatedDevice& d) {
        const auto backup = backups_.find(d.index());
        if (backup == backups_.end()) {
            log_.back() += " (no backup)";
            return;
        }
        const auto path = d.databasePath();
        const std::set<std::int64_t> before = outboxIds(d);
        d.db().close();
        for (const char* companion : {"-wal", "-shm"})
            std::filesystem::remove(path.string() + companion);
        const auto copy = d.folder() / "backup.db";
        std::filesystem::copy_file(copy, path, std::filesystem::copy_options::overwrite_existing);
        if (backup->second) {
            log_.back() += " (the whole folder)";
            std::filesystem::remove(path.string() + "-sent");
            if (std::filesystem::exists(copy.string() + "-sent"))
                std::filesystem::copy_file(copy.string() + "-sent", path.string() + "-sent");
        }
        disk_.forget(d.folder());
        d.reopen(path);
        afterFileWentBack(d, before);
    }

    std::set<std::int64_t> outboxIds(SimulatedDevice& d) {
        std::set<std::int64_t> ids;
        for (const auto& row : d.db().query("SELECT id FROM sync_outbox")) ids.insert(row.intOrZero("id"));
        return ids;
    }

    // The file went back to an older state of itself: changes it made since that never reached the
    // Host PC are gone (nobody outside was told of them), and so are file edits whose record went.
    // `before`: the outbox ids waiting before it went back.
    void afterFileWentBack(SimulatedDevice& d, const std::set<std::int64_t>& before) {
        std::set<std::pair<std::string, std::int64_t>> onHost;
        for (const auto& write : host_.writes())
            if (write.outboxId) onHost.emplace(write.device, *write.outboxId);
        std::set<std::int64_t> waiting;
        for (const auto& row : d.db().query("SELECT id FROM sync_outbox")) waiting.insert(row.intOrZero("id"));
        const std::string device = d.deviceId();
        std::size_t lost = 0;
        std::erase_if(changes_, [&](const LocalChange& change) {
            if (change.device != d.index() || onHost.contains({change.deviceId, change.outboxId}) ||
                (change.deviceId == device && waiting.contains(change.outboxId)))
                return false;
            ++lost;
            return true;
        });
        if (lost > 0) log_.back() += " (" + std::to_string(lost) + " changes taken back)";
        // Columns owed since a recovery that the file no longer holds went back with it, unless
        // the Host PC holds them already: a change that sent the same value went, and a pull
        // from the start may have left the row at an older version until the next one.
        std::erase_if(owed_, [&](const OwedColumn& owed) {
            if (owed.device != d.index()) return false;
            // The change it was owed by went back with the file, before the Host PC got it: the
            // value the row or the Host PC holds now is none of it.
            if (owed.waitingChange && before.contains(*owed.waitingChange) && !waiting.contains(*owed.waitingChange) &&
                !onHost.contains({device, *owed.waitingChange}))
                return true;
            if (const auto record = host_.record(owed.table, owed.recordId);
                record && record->contains(owed.column) && (*record)[owed.column] == owed.value)
                return false;
            const auto row = d.db().queryOne("SELECT * FROM " + owed.table + " WHERE id = ?", {owed.recordId});
            const SQLValue* held = row ? row->values.find(owed.column) : nullptr;
            return !held || !same(owed.value, *held);
        });
        seenOutbox_[static_cast<std::size_t>(d.index())] =
            d.db().queryOne("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'sync_outbox'), 0), "
                            "COALESCE((SELECT MAX(id) FROM sync_outbox), 0)) AS id")
                ->intOrZero("id");
        dropEditsLeadingNowhere(d, true);
    }

    // An edit whose bytes the Host PC never got reaches it only through a record that names the
    // cache file holding them: one the file went back to before the file was downloaded leads
    // nowhere, and the edit went with the changes taken back. `byBytes`: one that names a cache
    // file holding other bytes too (the file went back to before the edit, and a later download
    // wrote there).
    void dropEditsLeadingNowhere(SimulatedDevice& d, bool byBytes) {
        for (auto& edit : edits_) {
            if (edit.device != d.index() || edit.superseded || hostHasBytes(edit.hash)) continue;
            const auto row = d.db().queryOne("SELECT local_cache_path FROM attachments WHERE id = ?",
                                             {edit.attachmentId});
            const std::string path = row ? row->stringOrEmpty("local_cache_path") : "";
            if (path.empty() || !std::filesystem::is_regular_file(path)) {
                edit.superseded = true;
                continue;
            }
            if (!byBytes) continue;
            std::ifstream in(path, std::ios::binary);
            const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (wire::sha256Hex(held) != edit.hash) edit.superseded = true;
        }
    }

    // A file in use: its log takes a fault as well, most of the time. A byte of one of its frames
    // flips, commits after it or none; or a byte of its header (its magic number, byte order,
    // version, page size or salts); or its last commit's frame never reaches it whole: the log is
    // cut inside it, or its slot holds a garbage sector or a frame an older log left there.
    void damageLog(const std::string& logPath, std::mt19937_64& random) {
        using namespace testing;
        const auto frames = logFramesOf(logPath);
        if (frames.empty()) return;
        const std::size_t frameSize = frames.size() > 1 ? frames[1].offset - frames[0].offset : 24 + 4096;
        auto lastCommit = frames.rbegin();
        while (lastCommit != frames.rend() && !lastCommit->commit)
            ++lastCommit;
        switch (random() % 8) {
        case 0:
        case 1:
        case 2:
            break;
        case 3:
        case 4: {
            const LogFrame& frame = frames[random() % frames.size()];
            flipBitAt(logPath, frame.offset + random() % frameSize);
            log_.back() += ", a log frame flipped";
            break;
        }
        case 5: {
            const std::size_t at = random() % 32;
            flipBitAt(logPath, at);
            log_.back() += ", log header byte " + std::to_string(at) + " flipped";
            break;
        }
        default:
            if (lastCommit == frames.rend()) break;
            switch (random() % 3) {
            case 0:
                std::filesystem::resize_file(logPath, lastCommit->offset + random() % frameSize);
                log_.back() += ", the log cut inside its last commit";
                break;
            case 1:
                writeGarbageSector(logPath, (lastCommit->offset + random() % frameSize) / 512 * 512,
                                   static_cast<std::uint32_t>(random()));
                log_.back() += ", a garbage sector over the log's last commit";
                break;
            default:
                writeOlderLogFrameAt(logPath, *lastCommit);
                log_.back() += ", an older log's frame over the log's last commit";
            }
        }
    }

    // The changes of the device still waiting: taken out of those checked by their outbox ids, as a
    // recovery or the comparison after it may drop or move them.
    std::vector<LocalChange> takeWaiting(SimulatedDevice& d) {
        std::vector<LocalChange> waiting;
        for (const auto& row : d.db().query("SELECT id FROM sync_outbox"))
            for (auto it = changes_.begin(); it != changes_.end(); ++it)
                if (it->device == d.index() && it->deviceId == d.deviceId() && it->outboxId == row.intOrZero("id")) {
                    waiting.push_back(std::move(*it));
                    changes_.erase(it);
                    break;
                }
        return waiting;
    }

    // Items a recovery brought back from the search index, while the file awaits its comparison:
    // those its mark names, and those an earlier recovery that did not compare brought back,
    // known by their rows, which name no writer and never took a version from the Host PC.
    std::set<std::string> itemsFromIndex(SimulatedDevice& d) {
        std::set<std::string> ids;
        if (!d.repo().awaitsRecheck()) return ids;
        for (const auto& row : d.db().query("SELECT record_id FROM sync_recheck WHERE kind = 'from_index' "
                                            "UNION SELECT id FROM items WHERE server_seq = 0 AND "
                                            "updated_by_device = ''"))
            ids.insert(row.stringOrEmpty("record_id"));
        return ids;
    }

    // The columns of `waiting` the device's file holds now are owed to the Host PC.
    void owe(SimulatedDevice& d, const std::vector<LocalChange>& waiting) {
        // An item back from the search index holds only its texts and its removal as this device's.
        const std::set<std::string> fromIndex = itemsFromIndex(d);
        static const std::set<std::string> notOwed{"id",         "updated_at",       "updated_by_device",
                                                   "server_seq", "local_cache_path", "sha256",
                                                   "size_bytes", "minio_key"};
        static const std::set<std::string> texts{"title", "raw_text", "body_md", "deleted_at"};
        const std::size_t first = owed_.size();
        // Of the changes of one column, the last is the user's: a row that holds an earlier one's
        // value holds what a pull wrote over the later one while it waited.
        std::map<std::vector<std::string>, const LocalChange*> last;
        for (const LocalChange& change : waiting)
            if (change.payload.is_object())
                for (const auto& [col, value] : change.payload.items())
                    last[{change.table, change.recordId, col}] = &change;
        for (const LocalChange& change : waiting) {
            if (!change.payload.is_object()) continue;
            const auto row = d.db().queryOne("SELECT * FROM " + change.table + " WHERE id = ?", {change.recordId});
            if (!row) {
                oweRemovalOfLostRow(d, change);
                continue;
            }
            const bool stillWaiting = change.deviceId == d.deviceId() &&
                                      d.db().queryOne("SELECT 1 AS found FROM sync_outbox WHERE id = ?",
                                                      {change.outboxId});
            for (const auto& [col, value] : change.payload.items()) {
                if (notOwed.contains(col) || (fromIndex.contains(change.recordId) && !texts.contains(col)) ||
                    last[{change.table, change.recordId, col}] != &change)
                    continue;
                const SQLValue* held = row->values.find(col);
                if (held && same(value, *held)) {
                    owed_.push_back(OwedColumn{d.index(), change.table, change.recordId, col, value, change.base,
                                               host_.latestSeq()});
                    if (stillWaiting) owed_.back().waitingChange = change.outboxId;
                }
            }
        }
        for (std::size_t o = first; o < owed_.size(); ++o)
            for (const auto& row : d.db().query("SELECT id, payload_json FROM sync_outbox WHERE table_name = ? AND "
                                                "record_id = ?",
                                                {owed_[o].table, owed_[o].recordId})) {
                const json patch = json::parse(row.stringOrEmpty("payload_json"), nullptr, false);
                if (patch.is_object() && patch.contains(owed_[o].column))
                    owed_[o].waiting[row.intOrZero("id")] = patch[owed_[o].column];
            }
    }

    // A removal of an item the Host PC holds, whose row the damage took: the recovery's mark still
    // holds it, and it is owed as a change the row held would be.
    void oweRemovalOfLostRow(SimulatedDevice& d, const LocalChange& change) {
        const auto removal = change.payload.find("deleted_at");
        if (change.table != "items" || removal == change.payload.end() || removal->is_null() ||
            !d.repo().awaitsRecheck() || !host_.record(change.table, change.recordId))
            return;
        const auto mark = d.db().queryOne("SELECT json_extract(detail, '$.deleted_at') AS deleted_at FROM "
                                          "sync_recheck WHERE id = ? AND json_valid(detail)",
                                          {"removed/items/" + change.recordId});
        if (mark && same(*removal, *mark->values.find("deleted_at")))
            owed_.push_back(OwedColumn{d.index(), change.table, change.recordId, "deleted_at", *removal, change.base,
                                       host_.latestSeq()});
    }

    // Faults stop; every device syncs until nothing moves, then looks at each file once.
    void finish() {
        for (int i = 0; i < plan_.devices; ++i)
            if (!devices_[static_cast<std::size_t>(i)]) {
                log_.push_back("-- d" + std::to_string(i) + " joins");
                join(i);
            }
        log_.push_back("-- faults off");
        // The user opens each file once: an edit whose record a lost commit took is found by its
        // bytes then, as the app finds it.
        for (auto& d : devices_)
            for (const auto& id : d->ids("attachments"))
                if (auto stored = d->repo().getAttachment(id)) client(*d, 0, 0)->ensureLatestAttachment(*stored);
        bool quiet = false;
        for (int round = 0; round < finalRounds && !quiet; ++round) {
            quiet = true;
            for (auto& d : devices_) {
                worldTime_ += 1;
                const SyncResult result = sync(*d, static_cast<std::uint64_t>(round), 0);
                if (!result.ok) broken("convergence: a sync without faults failed: " + result.error.value_or(""));
                if (result.pushed > 0 || result.pulled > 0 || result.dataChanged) quiet = false;
            }
        }
        if (!quiet) broken("convergence: devices still move after " + std::to_string(finalRounds) + " rounds");
        for (auto& d : devices_)
            for (const auto& id : d->ids("attachments"))
                if (auto stored = d->repo().getAttachment(id)) client(*d, 0, 0)->ensureLatestAttachment(*stored);
    }

    static bool same(const json& a, const SQLValue& b) { return SQLValue::from(a) == b; }

    static bool deleted(const json& record) { return record.contains("deleted_at") && !record["deleted_at"].is_null(); }

    // An edit's hash is pushed before its bytes are uploaded; when the file is deleted first, or the
    // edit's record goes with a backup put back, the upload never comes and the Host PC's record
    // keeps naming bytes it never got. A device that fetched the bytes the Host PC does hold
    // describes those (of a live file, the bytes it holds now), and both stay as they are.
    bool fetchedBytesTheRecordDoesNotName(const SQLRow& row, const json& remote) const {
        const bool removed = !row.stringOrEmpty("deleted_at").empty() && deleted(remote);
        if (!removed && (!row.stringOrEmpty("deleted_at").empty() || deleted(remote))) return false;
        const std::string id = row.stringOrEmpty("id");
        const auto history = host_.blobHistory().find(id);
        if (history == host_.blobHistory().end() || history->second.contains(remote.value("sha256", ""))) return false;
        if (!removed) {
            const auto bytes = host_.blob(id);
            if (!bytes || wire::sha256Hex(*bytes) != row.stringOrEmpty("sha256")) return false;
        }
        // A download records the bytes' hash but leaves the size the record gave.
        const std::string hash = row.stringOrEmpty("sha256");
        const auto size = sizeOfBytes_.find(hash);
        const std::int64_t rowSize = row.intOrZero("size_bytes");
        return history->second.contains(hash) &&
               ((size != sizeOfBytes_.end() && size->second == rowSize) || remote.value("size_bytes", -1) == rowSize);
    }

    void check() {
        const auto& tables = QuilletRepository::syncTableColumns();
        for (auto& dp : devices_) {
            SimulatedDevice& d = *dp;
            const std::string who = "device " + std::to_string(d.index());
            if (const auto n = d.repo().outboxCount(); n != 0)
                broken("outbox: " + who + " still holds " + std::to_string(n) + " entries");
            for (const auto& [table, cols] : tables) {
                std::map<std::string, json> remote;
                for (auto& record : host_.records(table))
                    remote.emplace(record.value("id", ""), record);
                for (const auto& row : d.db().query("SELECT * FROM " + table + " ORDER BY id")) {
                    const std::string id = row.stringOrEmpty("id");
                    const auto it = remote.find(id);
                    // The first start's default categories stay local until an item uses one.
                    if (it == remote.end() && table == "categories" && row.intOrZero("server_seq") == 0 &&
                        !d.db().queryOne("SELECT 1 FROM sync_outbox WHERE record_id = ?", {id}))
                        continue;
                    if (it == remote.end())
                        broken("convergence: " + who + " has " + table + " " + id + ", which the Host PC lacks");
                    const bool fetchedOtherBytes = fetchedBytesTheRecordDoesNotName(row, it->second);
                    for (const auto& col : cols) {
                        if (col == "local_cache_path" || !it->second.contains(col)) continue;
                        if (fetchedOtherBytes && (col == "sha256" || col == "size_bytes")) continue;
                        const SQLValue* value = row.values.find(col);
                        if (!value || !same(it->second[col], *value))
                            broken("convergence: " + who + " " + table + " " + id + " " + col + " is " +
                                   (value ? shown(*value) : "missing") + ", the Host PC has " + it->second[col].dump());
                    }
                    remote.erase(it);
                }
                if (!remote.empty())
                    broken("convergence: " + who + " lacks " + table + " " + remote.begin()->first);
            }
            for (const char* link : {"item_goals", "item_people"}) {
                const std::string other = std::string(link) == "item_goals" ? "goal_id" : "person_id";
                if (d.db().queryOne("SELECT item_id FROM " + std::string(link) +
                                    " WHERE deleted_at IS NULL GROUP BY item_id, " + other + " HAVING COUNT(*) > 1"))
                    broken("duplicate link: " + who + " has two live " + link + " of one pair");
            }
            for (const auto& row : d.db().query("SELECT id, sha256, local_cache_path FROM attachments WHERE "
                                                "deleted_at IS NULL AND local_cache_path != ''")) {
                const std::string hash = hashOfFile(row.stringOrEmpty("local_cache_path"));
                // A record naming bytes the Host PC never got (the edit's upload taken with a
                // backup put back): the file holds those it does hold.
                const auto history = host_.blobHistory().find(row.stringOrEmpty("id"));
                const auto bytes = host_.blob(row.stringOrEmpty("id"));
                const bool namesBytesNeverSent = history != host_.blobHistory().end() &&
                                                 !history->second.contains(row.stringOrEmpty("sha256")) && bytes &&
                                                 wire::sha256Hex(*bytes) == hash;
                if (hash != row.stringOrEmpty("sha256") && !namesBytesNeverSent)
                    broken("file bytes: " + who + " attachment " + row.stringOrEmpty("id") + " holds bytes " +
                           hash.substr(0, 8) + ", its record says " + row.stringOrEmpty("sha256").substr(0, 8));
            }
            // Each edit is kept once: as the file, or as one conflict copy.
            if (const auto twice = d.db().queryOne(
                    "SELECT sha256, group_concat(id, ' and ') AS ids FROM attachments WHERE deleted_at IS NULL AND "
                    "sha256 != '' GROUP BY sha256 HAVING COUNT(*) > 1"))
                broken("two copies of one edit: " + who + " holds " + twice->stringOrEmpty("sha256").substr(0, 8) +
                       " as " + twice->stringOrEmpty("ids"));
            const auto integrity = d.db().queryOne("PRAGMA integrity_check");
            if (!integrity || integrity->stringOrEmpty("integrity_check") != "ok")
                broken("integrity: " + who + " fails PRAGMA integrity_check");
        }

        std::map<std::string, std::string> heldAs;
        for (const auto& record : host_.records("attachments")) {
            if (deleted(record)) continue;
            const std::string id = record.value("id", "");
            const auto bytes = host_.blob(id);
            if (!bytes) continue;
            const auto [at, first] = heldAs.emplace(wire::sha256Hex(*bytes), id);
            if (!first)
                broken("two copies of one edit: the Host PC holds " + at->first.substr(0, 8) + " as " + at->second +
                       " and " + id);
        }

        for (const char* link : {"item_goals", "item_people"}) {
            const std::string other = std::string(link) == "item_goals" ? "goal_id" : "person_id";
            std::set<std::pair<std::string, std::string>> pairs;
            for (const auto& record : host_.records(link)) {
                if (record.contains("deleted_at") && !record["deleted_at"].is_null()) continue;
                if (!pairs.emplace(record.value("item_id", ""), record.value(other, "")).second)
                    broken(std::string("duplicate link: the Host PC has two live ") + link + " of one pair");
            }
        }

        // Every change a device recorded reached the Host PC, and what it wrote is still there
        // unless a later write of the same record replaced that column.
        std::map<std::pair<std::string, std::int64_t>, std::int64_t> firstSeq;
        for (const auto& write : host_.writes())
            if (write.outboxId) firstSeq.emplace(std::pair{write.device, *write.outboxId}, write.seq);
        for (const auto& change : changes_) {
            const std::string what = "device " + std::to_string(change.device) + " outbox " +
                                     std::to_string(change.outboxId) + " (" + change.table + " " + change.recordId + ")";
            const auto seq = firstSeq.find({change.deviceId, change.outboxId});
            if (seq == firstSeq.end()) broken("lost change: " + what + " never reached the Host PC");
            const auto record = host_.record(change.table, change.recordId);
            if (!record) broken("lost change: " + what + " is not on the Host PC");
            if (!change.payload.is_object()) continue;
            for (const auto& [col, value] : change.payload.items()) {
                if (col == "id") continue;
                const bool replaced = std::any_of(host_.writes().begin(), host_.writes().end(), [&](const auto& w) {
                    return w.seq > seq->second && w.table == change.table && w.id == change.recordId &&
                           w.columns.contains(col);
                });
                if (!replaced && (!record->contains(col) || (*record)[col] != value))
                    broken("lost edit: " + what + " wrote " + col + " = " + value.dump() + ", the Host PC has " +
                           (record->contains(col) ? (*record)[col].dump() : "nothing"));
            }
        }

        // A change goes once: none that the Host PC took under a device's id goes again under the
        // id a recovery renewed the device to.
        // Whole records do not show that the Host PC took a removal and another device brought the
        // record back after it: a comparison on the latest version sends that removal again, as the
        // README says.
        const auto removalAgain = [&](const HostPcModel::Write& earlier, const HostPcModel::Write& again,
                                      const std::vector<std::string>& ids) {
            const auto removed = again.columns.find("deleted_at");
            if (plan_.pullForm != HostPcModel::PullForm::latestRecords || removed == again.columns.end() ||
                removed->is_null())
                return false;
            return std::any_of(host_.writes().begin(), host_.writes().end(), [&](const auto& w) {
                return w.seq > earlier.seq && w.seq <= again.base && w.table == again.table &&
                       w.id == again.id && std::find(ids.begin(), ids.end(), w.device) == ids.end() &&
                       w.columns.contains("deleted_at") && w.columns["deleted_at"].is_null();
            });
        };
        std::map<std::pair<int, std::int64_t>, const HostPcModel::Write*> firstUnder;
        for (const auto& write : host_.writes()) {
            if (!write.outboxId) continue;
            for (const auto& dp : devices_) {
                const auto& ids = dp->deviceIds();
                if (std::find(ids.begin(), ids.end(), write.device) == ids.end()) continue;
                const auto [at, first] = firstUnder.try_emplace({dp->index(), *write.outboxId}, &write);
                const HostPcModel::Write& earlier = *at->second;
                if (!first && earlier.device != write.device && earlier.table == write.table &&
                    earlier.id == write.id && earlier.columns == write.columns &&
                    !removalAgain(earlier, write, ids))
                    broken("pushed twice: device " + std::to_string(dp->index()) + " outbox " +
                           std::to_string(*write.outboxId) + " (" + write.table + " " + write.id +
                           ") went under two of its ids");
            }
        }

        // Every column a recovered file still held of a change waiting at its recovery reached the
        // Host PC, unless the Host PC holds a later version of the record than the one the change
        // was made on (another device's, or this one's whose acknowledgement was lost: the file
        // cannot tell them apart, and that version stands), or this one wrote the column again.
        for (std::size_t o = 0; o < owed_.size(); ++o) {
            const OwedColumn& owed = owed_[o];
            if (owed.changedSince) continue;
            const auto& ids = device(owed.device).deviceIds();
            const auto record = host_.record(owed.table, owed.recordId);
            if (record && record->contains(owed.column) && (*record)[owed.column] == owed.value) continue;
            if (record && !record->contains(owed.column) && owed.value.is_null()) continue;
            // The device wrote the column again, and owed that later value: a change that left the
            // Host PC's value as it was need not go.
            if (std::any_of(owed_.begin() + static_cast<std::ptrdiff_t>(o) + 1, owed_.end(),
                            [&](const OwedColumn& later) {
                                return later.device == owed.device && later.table == owed.table &&
                                       later.recordId == owed.recordId && later.column == owed.column;
                            }))
                continue;
            // A removal goes whoever wrote the record since, unless a later write took up its column.
            const bool removal = owed.column == "deleted_at" && !owed.value.is_null();
            // Removed there too, by whatever removal: nothing of it is lost.
            if (removal && record && deleted(*record)) continue;
            const bool overtaken = std::any_of(host_.writes().begin(), host_.writes().end(), [&](const auto& w) {
                if (w.table != owed.table || w.id != owed.recordId) return false;
                const bool mine = std::find(ids.begin(), ids.end(), w.device) != ids.end();
                // A change that was waiting when the column was owed, sent after the recovery: one
                // the row had taken back, which takes nothing from what the row held.
                const auto then = w.outboxId ? owed.waiting.find(*w.outboxId) : owed.waiting.end();
                const bool waitingThen = mine && w.seq > owed.recoveredAt && then != owed.waiting.end() &&
                                         w.columns.contains(owed.column) && w.columns[owed.column] == then->second;
                if (removal) return w.seq > owed.base && w.columns.contains("deleted_at") && !waitingThen;
                return (w.seq > owed.base && w.seq <= owed.recoveredAt) ||
                       (w.seq > owed.seenUpTo && w.seq <= owed.recoveredAt && w.columns.contains("deleted_at") &&
                        !w.columns["deleted_at"].is_null()) ||
                       (!mine && w.seq > owed.base) ||
                       (mine && w.seq > owed.recoveredAt && w.columns.contains(owed.column) && !waitingThen);
            });
            // Text kept beside another device's version, as a copy.
            const auto keptBeside = [&] {
                if (owed.table != "items" || (owed.column != "title" && owed.column != "raw_text" &&
                                              owed.column != "body_md"))
                    return false;
                const json copyValue = owed.column == "title"
                                           ? json(QuilletRepository::conflictCopyTitle(owed.value.get<std::string>()))
                                           : owed.value;
                for (const auto& item : host_.records("items"))
                    if (item.value("id", "") != owed.recordId && item.value("title", "").ends_with(" (conflict)") &&
                        item.contains(owed.column) && item[owed.column] == copyValue)
                        return true;
                // Where a copy would be kept beside, an item this device removed since keeps none:
                // its text went with it.
                return record && deleted(*record) &&
                       std::any_of(host_.writes().begin(), host_.writes().end(), [&](const auto& w) {
                           return w.table == owed.table && w.id == owed.recordId && w.seq > owed.recoveredAt &&
                                  std::find(ids.begin(), ids.end(), w.device) != ids.end() &&
                                  w.columns.contains("deleted_at") && !w.columns["deleted_at"].is_null();
                       });
            };
            if (!overtaken && !keptBeside())
                broken("lost change: device " + std::to_string(owed.device) + " held " + owed.table + " " +
                       owed.recordId + " " + owed.column + " = " + owed.value.dump() +
                       " through its recovery, the Host PC has " +
                       (record && record->contains(owed.column) ? (*record)[owed.column].dump() : "nothing"));
        }

        for (const auto& edit : edits_) {
            if (edit.superseded) continue;
            const auto record = host_.record("attachments", edit.attachmentId);
            if (record && record->contains("deleted_at") && !(*record)["deleted_at"].is_null()) continue;
            if (!hostHasBytes(edit.hash))
                broken("dropped file edit: device " + std::to_string(edit.device) + " wrote " + edit.hash.substr(0, 8) +
                       " into " + edit.attachmentId + " and the Host PC never got it");
        }
    }

    std::string dump() {
        std::ostringstream out;
        const std::string root = folder_.path().string();
        for (auto& d : devices_) {
            if (!d) continue;
            out << "== device " << d->index() << "\n";
            try {
                for (const auto& table : QuilletRepository::pullTableOrder()) {
                    for (const auto& row : d->db().query("SELECT * FROM " + table + " ORDER BY id")) {
                        out << table;
                        for (const auto& [name, value] : row.values) {
                            std::string text = shown(value);
                            if (auto at = text.find(root); at != std::string::npos) text.replace(at, root.size(), "<dir>");
                            out << " " << name << "=" << text;
                        }
                        out << "\n";
                    }
                }
                for (const auto& table : {"sync_outbox", "sync_state"})
                    for (const auto& row : d->db().query(std::string("SELECT * FROM ") + table + " ORDER BY id")) {
                        out << table;
                        for (const auto& [name, value] : row.values) out << " " << name << "=" << shown(value);
                        out << "\n";
                    }
            } catch (const std::exception& error) {
                out << "unreadable: " << error.what() << "\n";
            }
        }
        return out.str();
    }

    struct Armed {
        std::filesystem::path folder;
        bool byCommit = true;
        int at = 0;
        int count = 0;
    };

    const Plan& plan_;
    testing::PowerCutDisk& disk_;
    testing::TempDir folder_;
    double worldTime_ = startTime;
    HostPcModel host_;
    std::vector<std::unique_ptr<SimulatedDevice>> devices_;
    std::vector<std::int64_t> seenOutbox_;
    std::vector<LocalChange> changes_;
    std::vector<OwedColumn> owed_;
    int recoveries_ = 0;
    std::vector<FileEdit> edits_;
    std::map<std::string, std::int64_t> sizeOfBytes_;
    std::vector<std::string> log_;
    std::optional<Armed> armed_;
    bool offline_ = false;
    bool downloadsRefused_ = false;
    // Each device's copy aside, and whether it took the whole folder.
    std::map<int, bool> backups_;
    // Runs once the Host PC has taken a request, before its reply reaches the device.
    std::function<void(const HttpRequest&)> meanwhile_;
    // Outbox ids of changes the user made while a sync ran.
    std::set<std::int64_t> madeMeanwhile_;
    int fileEdits_ = 0;
    int filesAdded_ = 0;
};

} // namespace

const char* stepName(StepKind kind) {
    switch (kind) {
    case StepKind::createItem: return "create item";
    case StepKind::editItem: return "edit item";
    case StepKind::setDate: return "set date";
    case StepKind::setStatus: return "set status";
    case StepKind::deleteItem: return "delete item";
    case StepKind::restoreItem: return "restore item";
    case StepKind::relink: return "relink";
    case StepKind::createGoal: return "create goal";
    case StepKind::renameGoal: return "rename goal";
    case StepKind::deleteGoal: return "delete goal";
    case StepKind::createPerson: return "create person";
    case StepKind::renamePerson: return "rename person";
    case StepKind::deletePerson: return "delete person";
    case StepKind::addFile: return "add file";
    case StepKind::editFile: return "edit file";
    case StepKind::deleteFile: return "delete file";
    case StepKind::previewFile: return "preview file";
    case StepKind::moveClock: return "move clock";
    case StepKind::sync: return "sync";
    case StepKind::join: return "join";
    case StepKind::recover: return "recover";
    case StepKind::recoverWaiting:
        return "recover what waits";
    case StepKind::removeAwaitedParent:
        return "remove awaited parent";
    case StepKind::powerCut: return "power cut";
    case StepKind::powerCutInSync: return "sync, the power cut";
    case StepKind::powerCutOpeningFile: return "open a file, the power cut";
    case StepKind::backUp: return "back up";
    case StepKind::restoreBackup: return "restore the backup";
    case StepKind::syncDownloadsRefused: return "sync, downloads refused";
    case StepKind::previewOffline: return "open a file offline";
    case StepKind::takeBack: return "take back after many changes";
    case StepKind::restorePerson: return "restore person";
    case StepKind::removeRestored: return "remove a record brought back";
    case StepKind::backUpFolder: return "back up the folder";
    case StepKind::changeWhilePushWaits: return "change while its push waits";
    case StepKind::moveNoteDay: return "move a note's day";
    case StepKind::damagePullAfterAck: return "sync, a frame of its pull damaged";
    }
    return "?";
}

Plan Plan::generate(std::uint64_t seed, double faultRate) {
    std::mt19937_64 random(seed);
    Plan plan;
    plan.faultRate = faultRate;
    plan.devices = 2 + static_cast<int>(random() % 4);
    plan.pullForm = random() % 2 ? HostPcModel::PullForm::changeLog : HostPcModel::PullForm::latestRecords;
    int total = 0;
    for (const auto& w : stepWeights) total += w.weight;
    const std::size_t count = 20 + random() % 100;
    for (std::size_t i = 0; i < count; ++i) {
        Step step;
        step.device = static_cast<int>(random() % static_cast<std::uint64_t>(plan.devices));
        int roll = static_cast<int>(random() % static_cast<std::uint64_t>(total));
        for (const auto& w : stepWeights) {
            if (roll < w.weight) {
                step.kind = w.kind;
                break;
            }
            roll -= w.weight;
        }
        step.seed = random();
        step.pause = static_cast<double>(random() % 120);
        plan.steps.push_back(step);
    }
    // Drawn after the steps, so the steps of a seed stay those it always had.
    if (random() % 2) {
        plan.pageCap = 7;
        plan.pageSeed = random();
    }
    // Some devices start late, with a fresh file, after the history has run a while.
    for (int device = 1; device < plan.devices; ++device) {
        if (random() % 3 != 0) continue;
        const std::size_t at = plan.steps.size() / 3 + random() % (plan.steps.size() - plan.steps.size() / 3);
        plan.steps.insert(plan.steps.begin() + static_cast<std::ptrdiff_t>(at), Step{device, StepKind::join, 0, 0});
    }
    plan.silentMerges = random() % 4 == 0;
    return plan;
}

Outcome runPlan(const Plan& plan, testing::PowerCutDisk& disk) {
    return HistoryRun(plan, disk).run();
}

std::string describe(const Plan& plan) {
    std::ostringstream out;
    out << "{" << plan.devices << ", HostPcModel::PullForm::"
        << (plan.pullForm == HostPcModel::PullForm::changeLog ? "changeLog" : "latestRecords") << ", "
        << plan.faultRate << ", {";
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const Step& step = plan.steps[i];
        out << (i ? ", " : "") << "{" << step.device << ", static_cast<StepKind>(" << static_cast<int>(step.kind) << "), "
            << step.seed << "u, " << step.pause << "}";
    }
    out << "}";
    if (plan.pageCap > 0 || plan.silentMerges) out << ", " << plan.pageCap << ", " << plan.pageSeed << "u";
    if (plan.silentMerges) out << ", true";
    out << "}";
    return out.str();
}

std::string invariantOf(const std::string& failure) {
    return failure.substr(0, failure.find(':'));
}

Plan shrink(const Plan& plan, const std::string& invariant, testing::PowerCutDisk& disk) {
    Plan best = plan;
    int attempts = 0;
    constexpr int maxAttempts = 3000;
    for (std::size_t chunk = std::max<std::size_t>(best.steps.size() / 2, 1);; chunk /= 2) {
        for (std::size_t start = 0; start < best.steps.size() && attempts < maxAttempts;) {
            Plan candidate = best;
            const auto first = candidate.steps.begin() + static_cast<std::ptrdiff_t>(start);
            candidate.steps.erase(first, first + static_cast<std::ptrdiff_t>(std::min(chunk, best.steps.size() - start)));
            ++attempts;
            const Outcome outcome = runPlan(candidate, disk);
            if (outcome.failure && invariantOf(*outcome.failure) == invariant)
                best = std::move(candidate);
            else
                start += chunk;
        }
        if (chunk <= 1 || attempts >= maxAttempts) break;
    }
    return best;
}

} // namespace quillet::sim
