#include "quillet/sync_client.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "http_session.h"
#include "quillet/ids.h"
#include "quillet/outbox_entry.h"
#include "quillet/repository.h"
#include "quillet/sync_error.h"
#include "quillet/sync_state.h"
#include "sync_wire.h"

namespace quillet {

using nlohmann::json;

namespace {

constexpr std::int64_t pushBatchSize = 200;
constexpr std::int64_t pullPageSize = 500;
// More pages than any real backlog needs (five million changes); a Host PC that keeps saying
// "more" past it is broken, and the run stops as if the pull had failed.
constexpr int maxPullPages = 10000;
constexpr const char* deviceLabel = "iPhone";

json mutationOf(const OutboxEntry& entry) {
    return {{"outbox_id", entry.outboxId},
            {"table_name", entry.tableName},
            {"record_id", entry.recordId},
            {"payload", entry.payload.is_object() ? entry.payload : json::object()},
            {"base_server_seq", entry.baseServerSeq},
            {"client_updated_at", entry.clientUpdatedAt}};
}

// A change object built from a conflict's merged record.
std::optional<json> changeOfConflict(const json& conflict) {
    const auto table = conflict.find("table_name");
    const auto id = conflict.find("record_id");
    const auto merged = conflict.find("merged_record");
    if (table == conflict.end() || !table->is_string() || id == conflict.end() || !id->is_string() ||
        merged == conflict.end() || !merged->is_object())
        return std::nullopt;
    return json{{"table_name", *table},
                {"record_id", *id},
                {"server_seq", wire::integerAt(*merged, "server_seq", 0)},
                {"record", *merged}};
}

SyncResult failed(std::string statusText, std::string error) {
    SyncResult result;
    result.statusText = std::move(statusText);
    result.error = std::move(error);
    return result;
}

} // namespace

SyncResult QuilletSyncClient::syncOnce() {
    if (serverURL_.empty()) return failed("Local", "Host URL not set.");

    std::int64_t pushed = 0;
    std::int64_t pulled = 0;
    std::int64_t conflicts = 0;
    std::int64_t since = 0;
    bool dataChanged = false;
    try {
        // Every page after `from`, each handed to `take` with the sequence it reached. With `whole`,
        // a reply that is no page fails the run instead of ending the pull: what is taken must be
        // all the Host PC holds.
        // Returns whether the pull reached the end: its last page was a page, with nothing more to come.
        const auto pullPages = [&](std::int64_t from, bool whole,
                                   const std::function<void(const std::vector<json>&, std::int64_t)>& take) {
            for (int page = 1;; ++page) {
                const std::string pullURL = serverURL_ +
                                            "/api/v1/sync/pull?since_seq=" + std::to_string(from) +
                                            "&limit=" + std::to_string(pullPageSize);
                if (!isValidHttpURL(pullURL)) throw QuilletSyncError::invalidURL();
                auto [status, reply] = requestJSON(*session_, "GET", pullURL, apiKey_, std::nullopt);
                if (status == 401) throw QuilletSyncError::unauthorized();
                if (status != 200)
                    throw QuilletSyncError::httpError(static_cast<int>(status),
                                                      wire::stringAt(reply, "detail", "Pull gagal"));

                if (whole && (!reply.contains("changes") || !reply["changes"].is_array() ||
                              !reply.contains("has_more") || !reply["has_more"].is_boolean()))
                    throw std::runtime_error("Pull gagal");
                const std::int64_t previous = from;
                from = std::max(from, wire::integerAt(reply, "next_seq", from));
                take(wire::objectsAt(reply, "changes"), from);

                if (!wire::isTrueAt(reply, "has_more")) return reply.contains("changes") && reply["changes"].is_array();
                // "More" from the same sequence would be the same page again, for ever.
                if (from == previous) return false;
                if (page >= maxPullPages)
                    throw std::runtime_error("Pull stopped after " + std::to_string(maxPullPages) +
                                             " pages.");
            }
        };

        // After a recovery whose outbox took damage nothing is sent before the file is compared
        // with every record the Host PC holds.
        if (repo_.awaitsRecheck()) {
            repo_.beginRecheck();
            pullPages(0, true, [&](const std::vector<json>& changes, std::int64_t) {
                repo_.stageHostChanges(changes);
            });
            if (repo_.finishRecheck() > 0) dataChanged = true;
        }

        std::string deviceId = repo_.db()->deviceId();
        bool renewed = false;
        // Outbox rows up to this id were on disk at the last sync of the log in this run. Rows never
        // change once written (the comparison, which rewrites some, runs before), so a later batch
        // of them needs no second sync: a cut can only take back acknowledgements, and the rows
        // then go again as they went.
        std::int64_t onDiskUpTo = 0;

        const std::string pushURL = serverURL_ + "/api/v1/sync/push";
        for (;;) {
            const std::vector<OutboxEntry> batch = repo_.fetchOutboxBatch(pushBatchSize);
            if (batch.empty()) break;
            // What goes out is on disk first: a power cut must not take back a change the Host PC
            // holds, nor the ids it went under. The mark keeps them given out past a restored copy;
            // it names every row on disk, so that a long push writes it once.
            if (batch.back().outboxId > onDiskUpTo) {
                onDiskUpTo = repo_.outboxHighestId();
                repo_.db()->flushCommits();
            }
            repo_.db()->keepOutboxIdsSent(onDiskUpTo);
            json mutations = json::array();
            for (const auto& entry : batch)
                mutations.push_back(mutationOf(entry));
            if (!isValidHttpURL(pushURL)) throw QuilletSyncError::invalidURL();

            auto [status, reply] =
                requestJSON(*session_, "POST", pushURL, apiKey_,
                            json{{"device_id", deviceId}, {"mutations", std::move(mutations)}});
            if (status == 401) throw QuilletSyncError::unauthorized();
            if (status != 200)
                throw QuilletSyncError::httpError(static_cast<int>(status),
                                                  wire::stringAt(reply, "detail", "Push gagal"));

            const std::vector<json> accepted = wire::objectsAt(reply, "accepted");
            if (accepted.empty()) break;
            const std::int64_t waitingBefore = repo_.outboxCount();
            const std::vector<std::int64_t> answeredBefore = repo_.ackOutboxEntries(accepted);
            pushed += static_cast<std::int64_t>(accepted.size() - answeredBefore.size());

            const std::vector<json> conflicted = wire::objectsAt(reply, "conflicts");
            if (!conflicted.empty()) {
                conflicts += static_cast<std::int64_t>(conflicted.size());
                std::vector<json> changes;
                for (const auto& conflict : conflicted)
                    if (auto change = changeOfConflict(conflict)) changes.push_back(std::move(*change));
                if (!changes.empty()) {
                    repo_.applyRemoteChanges(changes);
                    dataChanged = true;
                }
            }
            // The Host PC answered changes of this file with ones it took before under their ids:
            // the file went back to an older copy of itself. They go again under a new device id.
            if (!answeredBefore.empty() && !renewed) {
                repo_.renewDevice();
                deviceId = repo_.db()->deviceId();
                renewed = true;
                continue;
            }
            if (static_cast<std::int64_t>(batch.size()) < pushBatchSize) break;
            // A Host PC that accepts entries without naming their outbox rows would otherwise get
            // the same batch for ever.
            if (repo_.outboxCount() >= waitingBefore) break;
        }

        const UploadStep files = uploadAttachments(deviceLabel, true);
        pushed += files.uploaded;
        if (files.conflicts > 0) {
            conflicts += files.conflicts;
            dataChanged = true;
        }

        // Parents stored since the last run by other roads (a restored person) free their kept
        // changes before the pull.
        if (const std::int64_t freed = repo_.applyKeptChanges(); freed > 0) {
            pulled += freed;
            dataChanged = true;
        }
        // After a recovery every record is pulled again, from the beginning, until one pull is whole.
        const bool fromStart = repo_.pullsAllAgain();
        since = fromStart ? 0 : repo_.getSyncState().lastPulledSeq;
        const bool pulledToTheEnd = pullPages(since, false, [&](const std::vector<json>& changes, std::int64_t reached) {
            since = reached;
            // The changes kept for a parent a later page brings are stored with the sequence that
            // moves past them, or not at all.
            repo_.db()->inTransaction([&] {
                if (!changes.empty()) {
                    const std::int64_t applied = repo_.applyRemoteChanges(changes);
                    pulled += applied;
                    if (applied > 0) dataChanged = true;
                }
                repo_.updateSyncState(since, QuilletIDs::utcNowISO(repo_.clock().now()), serverURL_);
            });
        });
        if (fromStart) repo_.endRecheck();

        // Only a pull that reached the end can tell that no copy of the bytes is there yet.
        if (!files.afterPull.empty() && pulledToTheEnd) {
            const UploadStep later = uploadAfterPull(files.afterPull, deviceLabel);
            pushed += later.uploaded;
            if (later.conflicts > 0) {
                conflicts += later.conflicts;
                dataChanged = true;
            }
        }
    } catch (const QuilletSyncError& error) {
        if (error.kind() == QuilletSyncError::Kind::unauthorized) return failed("Invalid API Key", "401");
        return offline(error.what());
    } catch (const std::exception& error) {
        return offline(error.what());
    }

    const Clock& clock = repo_.clock();
    const std::string hm = QuilletIDs::utcISOToLocalHM(QuilletIDs::utcNowISO(clock.now()), *clock.timeZone());
    std::string statusText = "Synced \u00b7 " + hm;
    if (conflicts > 0)
        statusText += " (" + std::to_string(conflicts) + " conflicts)";
    else if (pushed > 0 || pulled > 0)
        statusText += " (\u2191" + std::to_string(pushed) + " \u2193" + std::to_string(pulled) + ")";
    std::int64_t waiting = 0;
    try {
        waiting = repo_.keptChangeCount();
    } catch (const std::exception&) {
        waiting = 0;
    }
    return SyncResult{true, pushed, pulled, conflicts, since, dataChanged, statusText, std::nullopt, waiting};
}

SyncResult QuilletSyncClient::offline(const std::string& error) {
    std::int64_t waiting = 0;
    try {
        waiting = repo_.outboxCount();
    } catch (const std::exception&) {
        waiting = 0;
    }
    std::string statusText = "Offline";
    if (waiting >= 1) statusText += " \u00b7 " + std::to_string(waiting) + " pending";
    return failed(statusText, error);
}

} // namespace quillet
