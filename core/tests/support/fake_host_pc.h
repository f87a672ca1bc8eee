#pragma once

// A stand-in for the Host PC, for tests and benchmarks: an HTTP server on 127.0.0.1 (a free
// port) that logs every request and answers either from a script or from the in-memory Host PC
// (HostPcModel). Replies can be delayed or dropped.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/host_pc_model.h"

namespace quillet {

class FakeHostPc {
public:
    struct Request {
        std::string method;
        std::string target; // as sent: path and query, still percent-encoded
        std::string path;   // decoded, without the query
        std::string query;  // as sent, without "?"
        httplib::Params params;
        httplib::Headers headers;
        std::string body;

        std::optional<std::string> header(const std::string& name) const;
        nlohmann::json json() const;
    };

    struct Reply {
        // Unset: the in-memory server answers (after the delay, before a drop).
        std::optional<int> status;
        std::string body;
        std::string contentType = "application/json";
        std::chrono::milliseconds delay{0};
        // The connection closes before the reply's body: with `status` unset the in-memory server
        // has applied the request, with it set nothing was applied.
        bool drop = false;
        // When set, the body goes out one byte at a time with this pause before each byte.
        std::chrono::milliseconds drip{0};
        // Runs once the request has been answered, before the reply goes out: what the user does
        // while the client waits for it.
        std::function<void()> meanwhile;

        static Reply answer(int status, std::string body = "") {
            Reply reply;
            reply.status = status;
            reply.body = std::move(body);
            return reply;
        }
        static Reply inMemory() { return Reply{}; }
        Reply after(std::chrono::milliseconds wait) const {
            Reply copy = *this;
            copy.delay = wait;
            return copy;
        }
        Reply dripping(std::chrono::milliseconds pause) const {
            Reply copy = *this;
            copy.drip = pause;
            return copy;
        }
        Reply dropped() const {
            Reply copy = *this;
            copy.drop = true;
            return copy;
        }
        Reply whileWaiting(std::function<void()> run) const {
            Reply copy = *this;
            copy.meanwhile = std::move(run);
            return copy;
        }
    };

    static constexpr int always = -1;

    FakeHostPc() : FakeHostPc(HostPcModel::Options{}) {}
    explicit FakeHostPc(HostPcModel::Options options);
    ~FakeHostPc();
    FakeHostPc(const FakeHostPc&) = delete;
    FakeHostPc& operator=(const FakeHostPc&) = delete;

    std::string baseURL() const;
    int port() const { return port_; }

    // The next `times` requests (or all, with `always`) of `method` to the decoded `path` get
    // `reply`. Scripts of one endpoint are used in the order they were given.
    void script(const std::string& method, const std::string& path, Reply reply, int times = 1);
    // The in-memory endpoints other than health answer 401 unless "X-API-Key" equals `key`.
    void requireApiKey(std::string key);

    std::vector<Request> requests() const;
    std::vector<Request> requests(std::string_view method, std::string_view path) const;

    // In-memory server.
    std::int64_t latestSeq() const;
    std::optional<nlohmann::json> record(const std::string& table, const std::string& id) const;
    // Live and tombstoned records of a table, by id.
    std::vector<nlohmann::json> records(const std::string& table) const;
    // Stores a record as another device's change and gives it the next sequence.
    std::int64_t putRecord(const std::string& table, nlohmann::json record,
                           const std::string& device = "other");
    std::optional<std::string> blob(const std::string& attachmentId) const;
    // Stores bytes as another device's upload (updates the attachment record's hash and size).
    void putBlob(const std::string& attachmentId, const std::string& bytes);
    // Identifier and file name of the next conflict copy (default "conflict-<n>", name + " (conflict)").
    void setNextConflictCopy(std::string id, std::string fileName);
    // Mutations applied by pushes, re-sent ones included.
    std::size_t mutationsApplied() const;

private:
    void handle(const httplib::Request& req, httplib::Response& res);
    std::optional<Reply> takeScript(const std::string& method, const std::string& path);
    bool waitOrStop(std::chrono::milliseconds delay);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<Request> log_;
    std::map<std::string, std::deque<std::pair<Reply, int>>> scripts_;
    HostPcModel model_;
};

// A loopback port on which nothing listens.
int unusedLoopbackPort();

} // namespace quillet
