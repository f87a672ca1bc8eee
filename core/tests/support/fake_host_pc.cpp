/*
 * Runs an HTTP server on its own thread and puts GET, POST and PUT requests through one handler,
 * which logs the request, then takes its answer from a queued script or from the in-memory model.
 * A script without a status still lets the model answer, and its delay, callback, drip or drop
 * then shapes that reply. Server threads and the test's thread share the log, the scripts, the
 * model and the stop flag, all under one mutex. Delays and drips wait on a condition variable tied
 * to that mutex, so destruction can cut them short before it joins the thread.
 */
#include "support/fake_host_pc.h"

#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace quillet {

using nlohmann::json;

namespace {

std::string scriptKey(const std::string& method, const std::string& path) {
    return method + " " + path;
}

} // namespace

// Header names compare without regard to case in httplib's map, so "x-api-key" finds "X-API-Key".
std::optional<std::string> FakeHostPc::Request::header(const std::string& name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

// Parses without exceptions: an empty or malformed body gives a discarded value, to be checked
// with is_discarded(). The full type name is needed because `json` means this method inside its
// own body.
json FakeHostPc::Request::json() const {
    return nlohmann::json::parse(body, nullptr, false);
}

FakeHostPc::FakeHostPc(HostPcModel::Options options) : model_(options) {
    // Short keep-alive so that stopping never waits long for an idle client connection.
    server_.set_keep_alive_timeout(1);
    // Headers and body go out in separate writes; without this each reply waits for a delayed ACK.
    server_.set_tcp_nodelay(true);
    // One handler serves the three registered methods; a DELETE or PATCH never reaches it and so
    // is not logged.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    // Binding comes before the thread starts, so port_ is already set when the constructor returns
    // and the handler can run.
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
        // The flag changes under the mutex so that a waiter between its check and its sleep cannot
        // miss the notification. Waking waiters before the join keeps a long scripted delay from
        // holding up destruction.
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
    model_.requireApiKey(std::move(key));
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

// This and the other model accessors lock because handle may be using the same model on a server
// thread.
std::int64_t FakeHostPc::latestSeq() const {
    std::lock_guard lock(mutex_);
    return model_.latestSeq();
}

std::optional<json> FakeHostPc::record(const std::string& table, const std::string& id) const {
    std::lock_guard lock(mutex_);
    return model_.record(table, id);
}

std::vector<json> FakeHostPc::records(const std::string& table) const {
    std::lock_guard lock(mutex_);
    return model_.records(table);
}

std::int64_t FakeHostPc::putRecord(const std::string& table, json record, const std::string& device) {
    std::lock_guard lock(mutex_);
    return model_.putRecord(table, std::move(record), device);
}

std::optional<std::string> FakeHostPc::blob(const std::string& attachmentId) const {
    std::lock_guard lock(mutex_);
    return model_.blob(attachmentId);
}

void FakeHostPc::putBlob(const std::string& attachmentId, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    model_.putBlob(attachmentId, bytes);
}

void FakeHostPc::setNextConflictCopy(std::string id, std::string fileName) {
    std::lock_guard lock(mutex_);
    model_.setNextConflictCopy(std::move(id), std::move(fileName));
}

std::size_t FakeHostPc::mutationsApplied() const {
    std::lock_guard lock(mutex_);
    return model_.mutationsApplied();
}

// True when the whole delay has passed, false as soon as the server is stopping. The wait releases
// the mutex, so other requests and the test's own calls go on meanwhile.
bool FakeHostPc::waitOrStop(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

std::optional<FakeHostPc::Reply> FakeHostPc::takeScript(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = scripts_.find(scriptKey(method, path));
    if (it == scripts_.end() || it->second.empty()) return std::nullopt;
    auto& [reply, times] = it->second.front();
    // Copied before the pop below, which destroys the queued reply. With `times` 2 the first call
    // leaves 1 and the second reaches 0 and removes the entry; an `always` entry stays in front,
    // so later scripts of that endpoint are not reached.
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
        // Logged before any delay or answer, so a test can see a request that is still waiting for
        // its reply.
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
        HostPcRequest model{request.method, request.path, {}, {}, request.body};
        for (const auto& [name, value] : request.params)
            model.params.emplace(name, value);
        for (const auto& [name, value] : request.headers)
            model.headers.emplace_back(name, value);
        // Held only for the model's answer and released at the end of this block: `meanwhile`
        // below may call putRecord or other locking methods, which would deadlock on a mutex still
        // held.
        std::lock_guard lock(mutex_);
        const HostPcReply reply = model_.answer(model);
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType);
    }
    if (scripted && scripted->meanwhile) scripted->meanwhile();
    if (scripted && scripted->drip.count() > 0) {
        // The provider runs after this handler has returned, so it keeps its own copy of the body.
        // It is called again for each offset and sends one byte a time: 5 bytes with a 10 ms pause
        // take at least 50 ms.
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

int unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back. The socket is
    // bound but never listens.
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
