#pragma once

// A minimal HTTP server on 127.0.0.1 that keeps the head of every request exactly as it came
// over the wire (HTTP libraries decode header values) and answers each with "{}": 404 for a GET,
// 200 for anything else.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillet {

class RawHttpCapture {
public:
    RawHttpCapture();
    ~RawHttpCapture();
    RawHttpCapture(const RawHttpCapture&) = delete;
    RawHttpCapture& operator=(const RawHttpCapture&) = delete;

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Request line and headers of each request, up to and including the blank line.
    std::vector<std::string> requestHeads() const;

private:
    void serve();
    void serveConnection(int fd);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
};

} // namespace quillet
