#pragma once

// The in-memory Host PC behind both test stand-ins (the HTTP fake and the simulation's
// in-process transport): sequence counter, records, acknowledgements by outbox_id, paged changes,
// blobs and conflict copies. Not thread-safe; its owner serialises calls.

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillet {

struct HttpRequest;

struct HostPcRequest {
    // The request as an HTTP server reads it: the path and query of its absolute URL, decoded.
    static HostPcRequest of(const HttpRequest& request);

    std::string method;
    std::string path; // decoded, without the query
    std::map<std::string, std::string> params;
    // Names as sent; looked up without regard to case.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const;
};

struct HostPcReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

class HostPcModel {
public:
    // How a pull hands out changes.
    enum class PullForm {
        // The latest version of each record changed after since, whole.
        latestRecords,
        // Every write after since in order, each carrying only the columns it wrote.
        changeLog,
    };

    struct Options {
        PullForm pullForm = PullForm::latestRecords;
        // A mutation whose (device, outbox_id) was applied before is acknowledged again with its
        // first sequence and not applied twice.
        bool oncePerOutboxId = false;
        // After an upload conflict the original record is written again with the hash and size
        // of the bytes the Host PC kept, which a pushed record may have named otherwise.
        bool conflictRestatesOriginal = false;
        // A change made on an older version than another device's is merged and named in the
        // reply's conflicts with the merged record; false: merged without a word.
        bool reportsConflicts = true;
        // Above 0: a pull page holds at most this many changes, whatever the device asks for.
        std::int64_t pageCap = 0;
        // With pageCap: each page holds a size drawn from 1 to pageCap, from this seed.
        std::optional<std::uint64_t> pageSizeSeed{};
    };

    // One applied mutation or write of the Host PC itself, in sequence order.
    struct Write {
        std::int64_t seq = 0;
        std::string table;
        std::string id;
        std::string device;
        // The written columns (with "id"); for pushed mutations the payload.
        nlohmann::json columns;
        std::optional<std::int64_t> outboxId;
        bool first = false;
        // For pushed mutations: the version the change was made on.
        std::int64_t base = 0;
    };

    HostPcModel() = default;
    explicit HostPcModel(Options options) : options_(options), pageSizes_(options.pageSizeSeed.value_or(0)) {}

    HostPcReply answer(const HostPcRequest& request);

    void requireApiKey(std::string key) { apiKey_ = std::move(key); }

    std::int64_t latestSeq() const { return seq_; }
    std::optional<nlohmann::json> record(const std::string& table, const std::string& id) const;
    // Live and tombstoned records of a table, by id.
    std::vector<nlohmann::json> records(const std::string& table) const;
    // Stores a record as another device's change and gives it the next sequence.
    std::int64_t putRecord(const std::string& table, nlohmann::json record, const std::string& device = "other");
    std::optional<std::string> blob(const std::string& attachmentId) const;
    // Stores bytes as another device's upload (updates the attachment record's hash and size).
    void putBlob(const std::string& attachmentId, const std::string& bytes);
    // Identifier and file name of the next conflict copy (default "conflict-<n>", name + " (conflict)").
    void setNextConflictCopy(std::string id, std::string fileName);
    // Mutations applied by pushes, re-sent ones included unless they are acknowledged once.
    std::size_t mutationsApplied() const { return mutationsApplied_; }
    const std::vector<Write>& writes() const { return writes_; }
    // Hashes of every version of bytes each attachment id has held.
    const std::map<std::string, std::set<std::string>>& blobHistory() const { return blobHistory_; }

private:
    struct Stored {
        nlohmann::json record;
        std::int64_t seq = 0;
        std::string device;
    };

    HostPcReply health() const;
    HostPcReply push(const HostPcRequest& request);
    HostPcReply pull(const HostPcRequest& request);
    HostPcReply uploadBlob(const HostPcRequest& request, const std::string& id);
    HostPcReply downloadBlob(const std::string& id) const;
    HostPcReply meta(const std::string& id) const;
    // Stores `record` as the record's new version with the next sequence; `written` holds the
    // columns this write changed.
    std::int64_t store(const std::string& table, const std::string& id, nlohmann::json record,
                       nlohmann::json written, const std::string& device,
                       std::optional<std::int64_t> outboxId = std::nullopt, std::int64_t base = 0);
    void keepBlob(const std::string& id, const std::string& bytes);

    Options options_;
    std::mt19937_64 pageSizes_;
    std::optional<std::string> apiKey_;
    std::int64_t seq_ = 0;
    std::map<std::pair<std::string, std::string>, Stored> records_;
    std::map<std::string, std::string> blobs_;
    std::map<std::string, std::set<std::string>> blobHistory_;
    std::vector<Write> writes_;
    std::map<std::pair<std::string, std::int64_t>, nlohmann::json> acknowledged_;
    std::size_t mutationsApplied_ = 0;
    int conflictCopies_ = 0;
    std::optional<std::pair<std::string, std::string>> nextConflictCopy_;
};

} // namespace quillet
