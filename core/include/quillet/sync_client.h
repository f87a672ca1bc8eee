#pragma once

// The client of the Host PC's HTTP/JSON sync API. A client is made for one operation (a sync
// run, a preview fetch) and dropped after it; its operations block, so callers run them off the
// user-interface thread. One client runs one operation at a time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "quillet/clock.h"
#include "quillet/sync_result.h"

namespace quillet {

class QuilletRepository;
class HttpSession;

class QuilletSyncClient {
public:
    // What the app passes for sync runs and previews, and for the connection test.
    static constexpr double defaultTimeout = 10;
    static constexpr double defaultHealthTimeout = 4;

    // `timeout` is the idle time-out of every request; a request must also end within the larger
    // of `timeout` and 30 seconds. The clock gives "now" and the zone of the status texts.
    QuilletSyncClient(QuilletRepository& repo, std::string_view serverURL, std::string_view apiKey,
                      std::filesystem::path cacheDirectory, double timeout, Clock clock);
    ~QuilletSyncClient();
    QuilletSyncClient(const QuilletSyncClient&) = delete;
    QuilletSyncClient& operator=(const QuilletSyncClient&) = delete;

    // Tests the Host PC at `serverURL` with `apiKey` (sent as given); never throws.
    static HealthCheckResult checkHealth(std::string_view serverURL, std::string_view apiKey,
                                         double timeout = defaultHealthTimeout);

    // Trimmed, "http://" added when no http(s) scheme was typed, slashes at both ends removed;
    // "" when nothing is left.
    static std::string normalizeServerURL(std::string_view text);

    const std::string& serverURL() const { return serverURL_; }
    const std::string& apiKey() const { return apiKey_; }
    const std::filesystem::path& cacheDirectory() const { return cacheDirectory_; }

private:
    // The one JSON request: "Accept: application/json", the key when set, a compact JSON body when
    // given. Returns the status and the reply as an object (empty when it is not one); throws only
    // when no reply arrives.
    static std::pair<long, nlohmann::json> requestJSON(HttpSession& session, const std::string& method,
                                                       const std::string& url, const std::string& apiKey,
                                                       const std::optional<nlohmann::json>& body);

    QuilletRepository& repo_;
    std::string serverURL_;
    std::string apiKey_;
    std::filesystem::path cacheDirectory_;
    std::unique_ptr<HttpSession> session_;
    Clock clock_;
};

} // namespace quillet
