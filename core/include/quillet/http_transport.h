#pragma once

// One HTTP exchange as the sync client sees it, and the seam it sends through: the libcurl
// session in the app, an in-process Host PC in tests.

#include <cstddef>
#include <functional>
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

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Throws HttpTransportError when no complete reply arrives. Any status is returned as is.
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

} // namespace quillet
