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

namespace quillet {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Values are sent without CR, LF and NUL so that no value can add a header of its own.
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    // A reply body longer than this fails the request (HttpTransportError); none means no limit.
    std::optional<std::size_t> maxBodyBytes = std::nullopt;
    // When set, the reply body goes here piece by piece instead of into HttpResponse::body;
    // returning false ends the request as a transport failure.
    std::function<bool(std::string_view)> bodySink = nullptr;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// No reply arrived: refused connection, time-out, dropped connection, TLS failure, ...
// what() is the transport's own description.
class HttpTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpTimeouts {
    // A request fails when no byte moves in either direction for this long (connecting included).
    double idleSeconds = 60;
    // The whole exchange must end within this long; absent means no limit.
    std::optional<double> totalSeconds;
    // Every request of the session must end by then (on top of the limits above).
    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt;
};

class HttpSession {
public:
    explicit HttpSession(HttpTimeouts timeouts);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Throws HttpTransportError when no complete reply arrives. Any status is returned as is.
    HttpResponse send(const HttpRequest& request);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    HttpTimeouts timeouts_;
};

// Whether `url` is an absolute http or https URL with a host, as the transport parses it.
bool isValidHttpURL(const std::string& url);

} // namespace quillet
