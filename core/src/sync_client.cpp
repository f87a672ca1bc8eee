/*
 * Sets up the sync client and holds its shared JSON request path. Both constructors clean the
 * address and key alike, and differ in whether the HTTP transport is made here or handed in.
 * Requests return the status beside the parsed object and leave judging it to the caller.
 */
#include "quillet/sync_client.h"

#include <algorithm>

#include "http_session.h"
#include "quillet/text.h"
#include "sync_wire.h"

namespace quillet {

namespace {

// Floor for the total time of a request: a timeout of 10 still allows 30 in total, while 60 allows
// 60.
constexpr double minimumTotalTimeout = 30;

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

QuilletSyncClient::QuilletSyncClient(QuilletRepository& repo, std::string_view serverURL,
                                     std::string_view apiKey, std::filesystem::path cacheDirectory,
                                     double timeout)
    : repo_(repo), serverURL_(normalizeServerURL(serverURL)),
      apiKey_(text::trimWhitespaceAndNewlines(apiKey)), cacheDirectory_(std::move(cacheDirectory)),
      session_(std::make_unique<HttpSession>(
          HttpTimeouts{wire::idleTimeoutFor(timeout), std::max(timeout, minimumTotalTimeout), std::nullopt})) {}

// The given transport is used as it is, so no timeouts are set here; the client takes ownership of
// it.
QuilletSyncClient::QuilletSyncClient(QuilletRepository& repo, std::string_view serverURL,
                                     std::string_view apiKey, std::filesystem::path cacheDirectory,
                                     std::unique_ptr<HttpTransport> transport)
    : repo_(repo), serverURL_(normalizeServerURL(serverURL)),
      apiKey_(text::trimWhitespaceAndNewlines(apiKey)), cacheDirectory_(std::move(cacheDirectory)),
      session_(std::move(transport)) {}

QuilletSyncClient::~QuilletSyncClient() = default;

std::string QuilletSyncClient::normalizeServerURL(std::string_view text) {
    std::string url = text::trimWhitespaceAndNewlines(text);
    if (url.empty()) return {};
    if (!startsWithIgnoringCase(url, "http://") && !startsWithIgnoringCase(url, "https://"))
        url = "http://" + url;
    const auto first = url.find_first_not_of('/');
    if (first == std::string::npos) return {};
    // Trailing slashes go because endpoint paths are appended with their own leading slash.
    const auto last = url.find_last_not_of('/');
    return url.substr(first, last - first + 1);
}

std::pair<long, nlohmann::json>
QuilletSyncClient::requestJSON(HttpTransport& session, const std::string& method, const std::string& url,
                               const std::string& apiKey, const std::optional<nlohmann::json>& body) {
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers.emplace_back("Accept", "application/json");
    if (!apiKey.empty()) request.headers.emplace_back("X-API-Key", apiKey);
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
        request.body = body->dump();
    }
    // Bounds how much of a reply is accepted into memory.
    request.maxBodyBytes = wire::maxJSONReplyBytes;
    // A transport failure leaves as an exception, so callers need a catch as well as a status
    // check.
    HttpResponse response = session.send(request);
    return {response.status, wire::objectFromBody(response.body)};
}

} // namespace quillet
