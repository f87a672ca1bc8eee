/*
 * Answers the sync protocol's requests from memory: HostPcRequest::of splits and decodes a
 * request, answer routes it by method and path, and the handlers reply in JSON or raw bytes.
 * Pushes, direct puts and uploads all end in store, which takes the next sequence number, appends
 * to the write log and replaces the record. Pulls read either the records or that log, as the
 * options say. Blob bytes are kept apart from the records, so a change of bytes takes both a
 * keepBlob and a store call to keep the two in step.
 */
#include "support/host_pc_model.h"

#include <algorithm>
#include <cctype>

#include "quillet/http_transport.h"
#include "sync_wire.h"

namespace quillet {

using nlohmann::json;

namespace {

HostPcReply jsonReply(int status, const json& body) {
    return HostPcReply{status, body.dump(), "application/json"};
}

// substr clamps its count to the text's end, so a text shorter than the prefix just compares
// unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Sizes are compared first because std::equal takes only the start of b and would read past a
// shorter one. The casts keep tolower defined for bytes above 127.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns "%2F" into 2 * 16 + 15 = 47, a slash. An escape that is cut short or holds a non-hex digit
// is copied as it stands, and a plus sign stays a plus.
std::string percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

HostPcRequest HostPcRequest::of(const HttpRequest& request) {
    HostPcRequest out;
    out.method = request.method;
    std::string_view url = request.url;
    const auto scheme = url.find("://");
    const auto pathStart = scheme == std::string_view::npos ? 0 : url.find('/', scheme + 3);
    std::string_view target = pathStart == std::string_view::npos ? "/" : url.substr(pathStart);
    const auto question = target.find('?');
    // Split before decoding, so that an encoded question mark or ampersand stays part of its name
    // or value. Without a query, question is npos and substr takes the whole target.
    out.path = percentDecode(target.substr(0, question));
    if (question != std::string_view::npos) {
        std::string_view query = target.substr(question + 1);
        while (!query.empty()) {
            const auto amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            const auto eq = pair.find('=');
            // emplace keeps the first value of a repeated name. A name without an equals sign gets
            // an empty value.
            out.params.emplace(percentDecode(pair.substr(0, eq)),
                               eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1)));
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
    }
    out.headers = request.headers;
    out.body = request.body.value_or("");
    return out;
}

std::optional<std::string> HostPcRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (sameName(key, name)) return value;
    return std::nullopt;
}

// The order of the checks matters: health answers without a key, while any other request, even one
// for an unknown path, gets 401 before its route is looked at.
HostPcReply HostPcModel::answer(const HostPcRequest& request) {
    if (request.method == "GET" && request.path == "/api/v1/health") return health();
    // An absent header is nullopt, which compares unequal to any key, so it is refused like a
    // wrong one.
    if (apiKey_ && request.header("X-API-Key") != *apiKey_) return jsonReply(401, {{"detail", "Invalid API key"}});
    if (request.method == "POST" && request.path == "/api/v1/sync/push") return push(request);
    if (request.method == "GET" && request.path == "/api/v1/sync/pull") return pull(request);

    static constexpr std::string_view prefix = "/api/v1/attachments/";
    if (startsWith(request.path, prefix)) {
        const std::string rest = request.path.substr(prefix.size());
        // The last slash divides, so an id may hold slashes itself: "a/b/blob" gives id "a/b" and
        // "blob". A slash at 0 would mean an empty id and falls through to the 404.
        const auto slash = rest.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            const std::string id = rest.substr(0, slash);
            const std::string what = rest.substr(slash + 1);
            if (request.method == "PUT" && what == "blob") return uploadBlob(request, id);
            if (request.method == "GET" && what == "blob") return downloadBlob(id);
            if (request.method == "GET" && what == "meta") return meta(id);
        }
    }
    return jsonReply(404, {{"detail", "Not found"}});
}

std::optional<json> HostPcModel::record(const std::string& table, const std::string& id) const {
    auto it = records_.find({table, id});
    if (it == records_.end()) return std::nullopt;
    return it->second.record;
}

std::vector<json> HostPcModel::records(const std::string& table) const {
    std::vector<json> out;
    for (const auto& [key, stored] : records_)
        if (key.first == table) out.push_back(stored.record);
    return out;
}

// The whole record counts as written, so a change-log pull hands out all its columns. The id and
// the copy are taken before the record is moved from.
std::int64_t HostPcModel::putRecord(const std::string& table, json record, const std::string& device) {
    const std::string id = record.value("id", "");
    json written = record;
    return store(table, id, std::move(record), std::move(written), device);
}

std::optional<std::string> HostPcModel::blob(const std::string& attachmentId) const {
    auto it = blobs_.find(attachmentId);
    if (it == blobs_.end()) return std::nullopt;
    return it->second;
}

void HostPcModel::putBlob(const std::string& attachmentId, const std::string& bytes) {
    keepBlob(attachmentId, bytes);
    // operator[] adds an empty entry for an unknown attachment; its record is then null, not an
    // object, and a new one with just the id is begun.
    auto& stored = records_[{"attachments", attachmentId}];
    json record = stored.record.is_object() ? stored.record : json{{"id", attachmentId}};
    json written = {{"sha256", wire::sha256Hex(bytes)}, {"size_bytes", bytes.size()},
                    {"minio_key", "blob/" + attachmentId}};
    // The record's stamp goes into the log entry unchanged, so a change-log pull carries it beside
    // the new hash and size.
    if (record.contains("updated_at")) written["updated_at"] = record["updated_at"];
    record.update(written);
    store("attachments", attachmentId, std::move(record), std::move(written), "other");
}

// Used up by the next upload conflict, after which the default names apply again.
void HostPcModel::setNextConflictCopy(std::string id, std::string fileName) {
    nextConflictCopy_ = {std::move(id), std::move(fileName)};
}

// The first write gets sequence 1. Since numbers only grow and each write is appended, writes_
// stays sorted by seq, which pull's binary search relies on.
std::int64_t HostPcModel::store(const std::string& table, const std::string& id, json record, json written,
                                const std::string& device, std::optional<std::int64_t> outboxId,
                                std::int64_t base) {
    const std::int64_t seq = ++seq_;
    record["id"] = id;
    record["server_seq"] = seq;
    written["id"] = id;
    // Has to be read before the assignment to records_ below, which adds the key.
    const bool first = !records_.contains({table, id});
    writes_.push_back(Write{seq, table, id, device, std::move(written), outboxId, first, base});
    records_[{table, id}] = Stored{std::move(record), seq, device};
    return seq;
}

void HostPcModel::keepBlob(const std::string& id, const std::string& bytes) {
    blobs_[id] = bytes;
    blobHistory_[id].insert(wire::sha256Hex(bytes));
}

HostPcReply HostPcModel::health() const {
    return jsonReply(200, {{"status", "ok"}, {"latest_seq", seq_}});
}

HostPcReply HostPcModel::push(const HostPcRequest& request) {
    // With exceptions off, a body that is not JSON gives a discarded value, which is no object and
    // so ends in the 422.
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body["mutations"].is_array()) return jsonReply(422, {{"detail", "Invalid push body"}});
    const std::string device = body.value("device_id", "");

    json accepted = json::array();
    json conflicts = json::array();
    for (const auto& mutation : body["mutations"]) {
        const std::string table = mutation.value("table_name", "");
        const std::string id = mutation.value("record_id", "");
        // Skipped without an acknowledgement, so the device can tell from the reply that this
        // mutation was not taken.
        if (table.empty() || id.empty()) continue;
        std::optional<std::int64_t> outboxId;
        // An outbox_id that is missing or not an integer leaves outboxId empty: the mutation is
        // applied, but a repeat of it cannot be recognised.
        if (auto it = mutation.find("outbox_id"); it != mutation.end() && it->is_number_integer())
            outboxId = it->get<std::int64_t>();
        if (options_.oncePerOutboxId && outboxId) {
            // The first acknowledgement is sent again word for word; sequence, record and counter
            // stay as they are.
            if (auto seen = acknowledged_.find({device, *outboxId}); seen != acknowledged_.end()) {
                accepted.push_back(seen->second);
                continue;
            }
        }
        const json payload =
            mutation.contains("payload") && mutation["payload"].is_object() ? mutation["payload"] : json::object();
        const std::int64_t base = wire::integerAt(mutation, "base_server_seq", 0);

        // Must be looked up before store overwrites the entry's seq and device. If device B wrote
        // the record at 7, a push by A on base 5 conflicts (7 > 5) and one on base 7 does not; B's
        // own push never does.
        auto existing = records_.find({table, id});
        // Another device changed the record after the version this change was made on.
        const bool conflict =
            existing != records_.end() && existing->second.device != device && existing->second.seq > base;
        json merged = existing != records_.end() ? existing->second.record : json::object();
        // Merges column by column: pushed values win, columns not named keep theirs, and a pushed
        // null is stored as null rather than removing the column.
        for (const auto& [key, value] : payload.items())
            merged[key] = value;
        // The record takes the merged columns, the log only the pushed ones, which is what lets
        // the two pull forms differ.
        const std::int64_t seq = store(table, id, std::move(merged), payload, device, outboxId, base);
        ++mutationsApplied_;

        json ack = {{"outbox_id", mutation.value("outbox_id", json())},
                    {"table_name", table},
                    {"record_id", id},
                    {"server_seq", seq}};
        // The key includes the device because two devices may use the same outbox number.
        if (options_.oncePerOutboxId && outboxId) acknowledged_[{device, *outboxId}] = ack;
        accepted.push_back(std::move(ack));
        // The record is read back after store, so it carries its new server_seq.
        if (conflict && options_.reportsConflicts)
            conflicts.push_back(
                {{"table_name", table}, {"record_id", id}, {"merged_record", records_[{table, id}].record}});
    }
    return jsonReply(200, {{"accepted", accepted}, {"conflicts", conflicts}, {"latest_seq", seq_}});
}

HostPcReply HostPcModel::pull(const HostPcRequest& request) {
    std::int64_t since = 0;
    std::int64_t limit = 500;
    // stoll throws for text that does not start with a number and for one out of range; both
    // become a 422.
    try {
        if (auto it = request.params.find("since_seq"); it != request.params.end()) since = std::stoll(it->second);
        if (auto it = request.params.find("limit"); it != request.params.end()) limit = std::stoll(it->second);
    } catch (const std::exception&) {
        return jsonReply(422, {{"detail", "Invalid query"}});
    }
    if (options_.pageCap > 0) {
        // With pageCap 5 a draw of 13 gives 1 + 13 % 5 = 4, so a drawn page size is never 0. Each
        // pull takes one draw, so the same seed and the same run of pulls repeat the same sizes.
        const std::int64_t cap = options_.pageSizeSeed
                                     ? 1 + static_cast<std::int64_t>(pageSizes_() % static_cast<std::uint64_t>(options_.pageCap))
                                     : options_.pageCap;
        limit = std::min(limit, cap);
    }

    json changes = json::array();
    std::int64_t next = since;
    bool hasMore = false;
    // Adds one change, or returns false once the page is full. hasMore is set only when a further
    // change was turned away, so a last page that is exactly full does not announce another. next
    // moves with the added changes only and stays at since on an empty page.
    auto add = [&](std::int64_t seq, const std::string& table, const std::string& id, json record) {
        if (static_cast<std::int64_t>(changes.size()) >= limit) {
            hasMore = true;
            return false;
        }
        record["server_seq"] = seq;
        changes.push_back({{"table_name", table}, {"record_id", id}, {"server_seq", seq}, {"record", std::move(record)}});
        next = seq;
        return true;
    };

    if (options_.pullForm == PullForm::changeLog) {
        // Finds the first write past since: with writes 1 to 5 and since 3 it starts at 4.
        auto first = std::upper_bound(writes_.begin(), writes_.end(), since,
                                      [](std::int64_t s, const Write& write) { return s < write.seq; });
        for (auto it = first; it != writes_.end(); ++it)
            if (!add(it->seq, it->table, it->id, it->columns)) break;
    } else {
        // records_ is ordered by table and id, so the newer entries are sorted again by sequence;
        // otherwise next_seq could pass over a change left for a later page. The pointers hold
        // because nothing changes records_ meanwhile.
        std::map<std::int64_t, const std::pair<const std::pair<std::string, std::string>, Stored>*> newer;
        for (const auto& entry : records_)
            if (entry.second.seq > since) newer.emplace(entry.second.seq, &entry);
        for (const auto& [seq, entry] : newer)
            if (!add(seq, entry->first.first, entry->first.second, entry->second.record)) break;
    }
    return jsonReply(200, {{"changes", changes}, {"next_seq", next}, {"has_more", hasMore}});
}

// The device names in X-Base-Sha256 the bytes it last saw. If the host holds others, the upload
// becomes a new attachment and the held bytes stay; otherwise it replaces them.
HostPcReply HostPcModel::uploadBlob(const HostPcRequest& request, const std::string& id) {
    const std::string base = request.header("X-Base-Sha256").value_or("");
    const std::string hash = wire::sha256Hex(request.body);

    const auto& original = records_[{"attachments", id}];
    json record = original.record.is_object() ? original.record : json{{"id", id}};
    // Storing the bytes is not a change of the record by another device.
    const std::string device = original.device.empty() ? "upload" : original.device;
    auto stored = blobs_.find(id);
    // A first upload cannot conflict, as there is nothing to lose. The held bytes are compared
    // with the base, not with the new bytes.
    if (stored != blobs_.end() && wire::sha256Hex(stored->second) != base) {
        // The host's bytes changed since the device last saw them: keep both versions.
        ++conflictCopies_;
        // The counter also rises for copies named through setNextConflictCopy, so after one of
        // those the first default id is "conflict-2".
        auto [copyId, copyName] = nextConflictCopy_.value_or(std::pair{
            "conflict-" + std::to_string(conflictCopies_), record.value("file_name", id) + " (conflict)"});
        nextConflictCopy_.reset();
        json copy = record;
        copy["file_name"] = copyName;
        copy["rel_path"] = copyName;
        copy["sha256"] = hash;
        copy["size_bytes"] = request.body.size();
        copy["minio_key"] = "blob/" + copyId;
        // Dropped so that the original's sequence does not reach the copy's log entry; store sets
        // the copy's own on the record.
        copy.erase("server_seq");
        keepBlob(copyId, request.body);
        json written = copy;
        store("attachments", copyId, std::move(copy), std::move(written), "upload");
        if (options_.conflictRestatesOriginal) {
            // The hash comes from the bytes held, not from the record. The iterator is still
            // valid, as adding to a map moves no entries.
            json kept = {{"sha256", wire::sha256Hex(stored->second)}, {"size_bytes", stored->second.size()}};
            if (record.contains("updated_at")) kept["updated_at"] = record["updated_at"];
            json original = records_[{"attachments", id}].record;
            original.update(kept);
            // Stored after the copy, so it has the higher sequence and a pull hands it out later.
            store("attachments", id, std::move(original), std::move(kept), device);
        }
        return jsonReply(200, {{"conflict", true},
                               {"conflict_attachment", records_[{"attachments", copyId}].record},
                               {"original_attachment", records_[{"attachments", id}].record}});
    }
    keepBlob(id, request.body);
    json written = {{"sha256", hash}, {"size_bytes", request.body.size()}, {"minio_key", "blob/" + id}};
    if (record.contains("updated_at")) written["updated_at"] = record["updated_at"];
    record.update(written);
    // Keeps the record's last writer as its device, so that device's next push does not conflict
    // with its own upload.
    store("attachments", id, std::move(record), std::move(written), device);
    return jsonReply(200, {{"conflict", false},
                           {"minio_key", "blob/" + id},
                           {"attachment", records_[{"attachments", id}].record}});
}

HostPcReply HostPcModel::downloadBlob(const std::string& id) const {
    auto it = blobs_.find(id);
    if (it == blobs_.end()) return jsonReply(404, {{"detail", "Not found"}});
    return HostPcReply{200, it->second, "application/octet-stream"};
}

// Hash and size are worked out from the held bytes, so they are right even where a pushed record
// names others.
HostPcReply HostPcModel::meta(const std::string& id) const {
    auto it = blobs_.find(id);
    if (it == blobs_.end()) return jsonReply(404, {{"detail", "Not found"}});
    return jsonReply(200, {{"id", id}, {"sha256", wire::sha256Hex(it->second)}, {"size_bytes", it->second.size()}});
}

} // namespace quillet
