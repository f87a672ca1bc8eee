#include "support/fake_host_pc.h"

#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "sync_wire.h"

namespace quillet {

using nlohmann::json;

namespace {

std::string scriptKey(const std::string& method, const std::string& path) {
    return method + " " + path;
}

void sendJSON(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<std::string> FakeHostPc::Request::header(const std::string& name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

json FakeHostPc::Request::json() const {
    return nlohmann::json::parse(body, nullptr, false);
}

FakeHostPc::FakeHostPc() {
    // Short keep-alive so that stopping never waits long for an idle client connection.
    server_.set_keep_alive_timeout(1);
    // Headers and body go out in separate writes; without this each reply waits for a delayed ACK.
    server_.set_tcp_nodelay(true);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake Host PC: cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only stops a server that is already running: wait for it, or a quick destruction
    // would leave the thread listening for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            server_.stop();
            thread_.detach();
            throw std::runtime_error("fake Host PC: the server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeHostPc::~FakeHostPc() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

std::string FakeHostPc::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeHostPc::script(const std::string& method, const std::string& path, Reply reply, int times) {
    std::lock_guard lock(mutex_);
    scripts_[scriptKey(method, path)].emplace_back(std::move(reply), times);
}

void FakeHostPc::requireApiKey(std::string key) {
    std::lock_guard lock(mutex_);
    apiKey_ = std::move(key);
}

std::vector<FakeHostPc::Request> FakeHostPc::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<FakeHostPc::Request> FakeHostPc::requests(std::string_view method, std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<Request> out;
    for (const auto& request : log_)
        if (request.method == method && request.path == path) out.push_back(request);
    return out;
}

std::int64_t FakeHostPc::latestSeq() const {
    std::lock_guard lock(mutex_);
    return seq_;
}

std::optional<json> FakeHostPc::record(const std::string& table, const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = records_.find({table, id});
    if (it == records_.end()) return std::nullopt;
    return it->second.record;
}

std::vector<json> FakeHostPc::records(const std::string& table) const {
    std::lock_guard lock(mutex_);
    std::vector<json> out;
    for (const auto& [key, stored] : records_)
        if (key.first == table) out.push_back(stored.record);
    return out;
}

std::int64_t FakeHostPc::putRecord(const std::string& table, json record, const std::string& device) {
    std::lock_guard lock(mutex_);
    const std::string id = record.value("id", "");
    return store(table, id, std::move(record), device);
}

std::optional<std::string> FakeHostPc::blob(const std::string& attachmentId) const {
    std::lock_guard lock(mutex_);
    auto it = blobs_.find(attachmentId);
    if (it == blobs_.end()) return std::nullopt;
    return it->second;
}

void FakeHostPc::putBlob(const std::string& attachmentId, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    blobs_[attachmentId] = bytes;
    auto& stored = records_[{"attachments", attachmentId}];
    json record = stored.record.is_object() ? stored.record : json{{"id", attachmentId}};
    record["sha256"] = wire::sha256Hex(bytes);
    record["size_bytes"] = bytes.size();
    record["minio_key"] = "blob/" + attachmentId;
    store("attachments", attachmentId, std::move(record), "other");
}

void FakeHostPc::setNextConflictCopy(std::string id, std::string fileName) {
    std::lock_guard lock(mutex_);
    nextConflictCopy_ = {std::move(id), std::move(fileName)};
}

std::size_t FakeHostPc::mutationsApplied() const {
    std::lock_guard lock(mutex_);
    return mutationsApplied_;
}

std::int64_t FakeHostPc::store(const std::string& table, const std::string& id, json record,
                               const std::string& device) {
    const std::int64_t seq = ++seq_;
    record["id"] = id;
    record["server_seq"] = seq;
    records_[{table, id}] = Stored{std::move(record), seq, device};
    return seq;
}

bool FakeHostPc::waitOrStop(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

std::optional<FakeHostPc::Reply> FakeHostPc::takeScript(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = scripts_.find(scriptKey(method, path));
    if (it == scripts_.end() || it->second.empty()) return std::nullopt;
    auto& [reply, times] = it->second.front();
    Reply taken = reply;
    if (times != always && --times <= 0) it->second.pop_front();
    return taken;
}

void FakeHostPc::handle(const httplib::Request& req, httplib::Response& res) {
    Request request;
    request.method = req.method;
    request.target = req.target;
    request.path = req.path;
    const auto question = req.target.find('?');
    if (question != std::string::npos) request.query = req.target.substr(question + 1);
    request.params = req.params;
    request.headers = req.headers;
    request.body = req.body;
    {
        std::lock_guard lock(mutex_);
        log_.push_back(request);
    }

    const std::optional<Reply> scripted = takeScript(request.method, request.path);
    if (scripted && scripted->delay.count() > 0 && !waitOrStop(scripted->delay)) {
        res.status = 503;
        return;
    }
    if (scripted && scripted->status) {
        res.status = *scripted->status;
        if (!scripted->body.empty()) res.set_content(scripted->body, scripted->contentType);
    } else {
        answerInMemory(request, res);
    }
    if (scripted && scripted->drip.count() > 0) {
        const std::string body = res.body;
        const auto pause = scripted->drip;
        res.body.clear();
        res.set_content_provider(body.size(), "application/json",
                                 [this, body, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (!waitOrStop(pause)) return false;
                                     return sink.write(body.data() + offset, 1);
                                 });
    }
    if (scripted && scripted->drop) {
        // Announce a body and then close the connection without sending it.
        const std::size_t length = std::max<std::size_t>(res.body.size(), 1);
        res.body.clear();
        res.set_content_provider(length, "application/json",
                                 [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    }
}

void FakeHostPc::answerInMemory(const Request& request, httplib::Response& res) {
    if (request.method == "GET" && request.path == "/api/v1/health") return health(res);
    {
        std::lock_guard lock(mutex_);
        if (apiKey_ && request.header("X-API-Key") != *apiKey_)
            return sendJSON(res, 401, {{"detail", "Invalid API key"}});
    }
    if (request.method == "POST" && request.path == "/api/v1/sync/push") return push(request, res);
    if (request.method == "GET" && request.path == "/api/v1/sync/pull") return pull(request, res);

    static constexpr std::string_view prefix = "/api/v1/attachments/";
    if (startsWith(request.path, prefix)) {
        const std::string rest = request.path.substr(prefix.size());
        const auto slash = rest.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            const std::string id = rest.substr(0, slash);
            const std::string what = rest.substr(slash + 1);
            if (request.method == "PUT" && what == "blob") return uploadBlob(request, id, res);
            if (request.method == "GET" && what == "blob") return downloadBlob(id, res);
            if (request.method == "GET" && what == "meta") return meta(id, res);
        }
    }
    sendJSON(res, 404, {{"detail", "Not found"}});
}

void FakeHostPc::health(httplib::Response& res) {
    std::lock_guard lock(mutex_);
    sendJSON(res, 200, {{"status", "ok"}, {"latest_seq", seq_}});
}

void FakeHostPc::push(const Request& request, httplib::Response& res) {
    const json body = request.json();
    if (!body.is_object() || !body["mutations"].is_array())
        return sendJSON(res, 422, {{"detail", "Invalid push body"}});
    const std::string device = body.value("device_id", "");

    std::lock_guard lock(mutex_);
    json accepted = json::array();
    json conflicts = json::array();
    for (const auto& mutation : body["mutations"]) {
        const std::string table = mutation.value("table_name", "");
        const std::string id = mutation.value("record_id", "");
        if (table.empty() || id.empty()) continue;
        const json payload = mutation.contains("payload") && mutation["payload"].is_object()
                                 ? mutation["payload"]
                                 : json::object();
        const std::int64_t base = wire::integerAt(mutation, "base_server_seq", 0);

        auto existing = records_.find({table, id});
        // Another device changed the record after the version this change was made on.
        const bool conflict =
            existing != records_.end() && existing->second.device != device && existing->second.seq > base;
        json merged = existing != records_.end() ? existing->second.record : json::object();
        for (const auto& [key, value] : payload.items())
            merged[key] = value;
        const std::int64_t seq = store(table, id, std::move(merged), device);
        ++mutationsApplied_;

        accepted.push_back({{"outbox_id", mutation.value("outbox_id", json())},
                            {"table_name", table},
                            {"record_id", id},
                            {"server_seq", seq}});
        if (conflict)
            conflicts.push_back(
                {{"table_name", table}, {"record_id", id}, {"merged_record", records_[{table, id}].record}});
    }
    sendJSON(res, 200, {{"accepted", accepted}, {"conflicts", conflicts}, {"latest_seq", seq_}});
}

void FakeHostPc::pull(const Request& request, httplib::Response& res) {
    std::int64_t since = 0;
    std::int64_t limit = 500;
    try {
        const auto& params = request.params;
        if (auto it = params.find("since_seq"); it != params.end()) since = std::stoll(it->second);
        if (auto it = params.find("limit"); it != params.end()) limit = std::stoll(it->second);
    } catch (const std::exception&) {
        return sendJSON(res, 422, {{"detail", "Invalid query"}});
    }

    std::lock_guard lock(mutex_);
    std::map<std::int64_t, const std::pair<const std::pair<std::string, std::string>, Stored>*> newer;
    for (const auto& entry : records_)
        if (entry.second.seq > since) newer.emplace(entry.second.seq, &entry);

    json changes = json::array();
    std::int64_t next = since;
    for (const auto& [seq, entry] : newer) {
        if (static_cast<std::int64_t>(changes.size()) >= limit) break;
        changes.push_back({{"table_name", entry->first.first},
                           {"record_id", entry->first.second},
                           {"server_seq", seq},
                           {"record", entry->second.record}});
        next = seq;
    }
    const bool hasMore = static_cast<std::int64_t>(newer.size()) > static_cast<std::int64_t>(changes.size());
    sendJSON(res, 200, {{"changes", changes}, {"next_seq", next}, {"has_more", hasMore}});
}

void FakeHostPc::uploadBlob(const Request& request, const std::string& id, httplib::Response& res) {
    const std::string base = request.header("X-Base-Sha256").value_or("");
    const std::string hash = wire::sha256Hex(request.body);

    std::lock_guard lock(mutex_);
    const auto& original = records_[{"attachments", id}];
    json record = original.record.is_object() ? original.record : json{{"id", id}};
    // Storing the bytes is not a change of the record by another device.
    const std::string device = original.device.empty() ? "upload" : original.device;
    auto stored = blobs_.find(id);
    if (stored != blobs_.end() && wire::sha256Hex(stored->second) != base) {
        // The host's bytes changed since the device last saw them: keep both versions.
        ++conflictCopies_;
        auto [copyId, copyName] = nextConflictCopy_.value_or(std::pair{
            "conflict-" + std::to_string(conflictCopies_), record.value("file_name", id) + " (conflict)"});
        nextConflictCopy_.reset();
        json copy = record;
        copy["file_name"] = copyName;
        copy["rel_path"] = copyName;
        copy["sha256"] = hash;
        copy["size_bytes"] = request.body.size();
        copy["minio_key"] = "blob/" + copyId;
        blobs_[copyId] = request.body;
        store("attachments", copyId, std::move(copy), "upload");
        return sendJSON(res, 200,
                        {{"conflict", true},
                         {"conflict_attachment", records_[{"attachments", copyId}].record},
                         {"original_attachment", records_[{"attachments", id}].record}});
    }
    blobs_[id] = request.body;
    record["sha256"] = hash;
    record["size_bytes"] = request.body.size();
    record["minio_key"] = "blob/" + id;
    store("attachments", id, std::move(record), device);
    sendJSON(res, 200,
             {{"conflict", false},
              {"minio_key", "blob/" + id},
              {"attachment", records_[{"attachments", id}].record}});
}

void FakeHostPc::downloadBlob(const std::string& id, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    auto it = blobs_.find(id);
    if (it == blobs_.end()) return sendJSON(res, 404, {{"detail", "Not found"}});
    res.status = 200;
    res.set_content(it->second, "application/octet-stream");
}

void FakeHostPc::meta(const std::string& id, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    auto it = blobs_.find(id);
    if (it == blobs_.end()) return sendJSON(res, 404, {{"detail", "Not found"}});
    sendJSON(res, 200,
             {{"id", id}, {"sha256", wire::sha256Hex(it->second)}, {"size_bytes", it->second.size()}});
}

int unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace quillet
