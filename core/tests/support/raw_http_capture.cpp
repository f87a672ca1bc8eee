/*
 * Answers HTTP requests on a loopback socket from one background thread and keeps each request's
 * head as raw text. The constructor opens the socket and starts the thread, which takes
 * connections one after another, so a second client waits until the first is done. The kept heads
 * are shared with the caller's thread under a mutex, and an atomic flag ends both loops.
 */
#include "support/raw_http_capture.h"

#include <cstdlib>
#include <stdexcept>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillet {

namespace {

// Waits up to 50 ms for `fd` to become readable.
bool readable(int fd) {
    // The short wait bounds how long a loop takes to see stopping_; a timeout and a poll() error
    // both give false, and the caller goes round again.
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 50) > 0;
}

std::size_t contentLength(const std::string& head) {
    for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
        const auto at = head.find(name);
        if (at != std::string::npos)
            return std::strtoul(head.c_str() + at + std::string(name).size(), nullptr, 10);
    }
    return 0;
}

} // namespace

RawHttpCapture::RawHttpCapture() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The zeroed address asks for port 0, so the system picks a free one; getsockname() then
    // writes it into `address`.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("raw capture: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

RawHttpCapture::~RawHttpCapture() {
    // The flag comes before the join, which would otherwise never return, and the listener is
    // closed last because the thread polls it until it ends.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<std::string> RawHttpCapture::requestHeads() const {
    std::lock_guard lock(mutex_);
    return heads_;
}

void RawHttpCapture::serve() {
    while (!stopping_) {
        if (!readable(listener_)) continue;
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        serveConnection(fd);
        ::close(fd);
    }
}

void RawHttpCapture::serveConnection(int fd) {
    std::string buffer;
    char chunk[4096];
    while (!stopping_) {
        const auto end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::string head = buffer.substr(0, end + 4);
            // With the blank line found at 100 and a Content-Length of 20 the request ends at 124;
            // short of that the loop reads on.
            const std::size_t total = end + 4 + contentLength(head);
            if (buffer.size() >= total) {
                {
                    std::lock_guard lock(mutex_);
                    heads_.push_back(head);
                }
                // Bytes of a following request stay in the buffer, and `continue` looks at them
                // before waiting for more.
                buffer.erase(0, total);
                // It holds nothing to give: a read is not found.
                static constexpr std::string_view stored =
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
                static constexpr std::string_view notFound =
                    "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
                const std::string_view reply = head.rfind("GET ", 0) == 0 ? notFound : stored;
                // Without MSG_NOSIGNAL a client that has hung up would end the process with
                // SIGPIPE.
                if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) return;
                continue;
            }
        }
        if (!readable(fd)) continue;
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace quillet
