#pragma once

// A small blocking HTTP client on one libcurl easy handle. Requests on one session run one
// after another and reuse its connections; a session is not shared between threads.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/http_transport.h"

namespace quillet {

struct HttpTimeouts {
    // A request fails when no byte moves in either direction for this long (connecting included).
    double idleSeconds = 60;
    // The whole exchange must end within this long; absent means no limit.
    std::optional<double> totalSeconds;
    // Every request of the session must end by then (on top of the limits above).
    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt;
};

class HttpSession : public HttpTransport {
public:
    explicit HttpSession(HttpTimeouts timeouts);
    ~HttpSession() override;
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    HttpResponse send(const HttpRequest& request) override;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    HttpTimeouts timeouts_;
};

// Whether `url` is an absolute http or https URL with a host, as the transport parses it.
bool isValidHttpURL(const std::string& url);

} // namespace quillet
