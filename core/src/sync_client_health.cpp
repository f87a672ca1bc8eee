/*
 * Checks a server with two GET requests: one for its health, then a small pull that shows whether
 * the API key is accepted. The first reply supplies the sequence the second starts from, so their
 * order is fixed. Failed requests come back as a false flag with a text for display.
 */
#include "quillet/sync_client.h"

#include "http_session.h"
#include "sync_wire.h"

namespace quillet {

HealthCheckResult QuilletSyncClient::checkHealth(std::string_view serverURL, std::string_view apiKey,
                                                 double timeout) {
    const std::string base = normalizeServerURL(serverURL);
    const std::string healthURL = base + "/api/v1/health";
    if (base.empty() || !isValidHttpURL(healthURL)) return {false, "Invalid server URL."};

    // A session of its own, with nothing kept after the check. The whole exchange is bounded by
    // the time-out too: a server dripping a byte now and then never looks idle.
    HttpTimeouts timeouts{wire::idleTimeoutFor(timeout), std::nullopt, std::nullopt};
    // Zero or less sets no deadline and leaves the 60-second idle limit alone. A time-out of 90
    // gives an idle limit of 60 and a deadline 90 seconds from now.
    if (timeout > 0)
        timeouts.deadline = std::chrono::steady_clock::now() +
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(timeout));
    HttpSession session(timeouts);
    const std::string key(apiKey);

    try {
        auto [status, health] = requestJSON(session, "GET", healthURL, key, std::nullopt);
        // A 200 whose body lacks the status "ok" fails too.
        if (status != 200 || wire::stringAt(health, "status", "") != "ok")
            return {false, "Server HTTP " + std::to_string(status) + "."};
        const std::int64_t latest = wire::integerAt(health, "latest_seq", 0);

        // Pulling from the newest sequence with limit 1 keeps the reply small: 42 gives
        // "since_seq=42&limit=1". Only its status counts.
        const std::string probeURL =
            base + "/api/v1/sync/pull?since_seq=" + std::to_string(latest) + "&limit=1";
        if (!isValidHttpURL(probeURL)) return {false, "Invalid pull URL."};
        auto [probeStatus, probeBody] = requestJSON(session, "GET", probeURL, key, std::nullopt);
        (void)probeBody;
        if (probeStatus == 200) return {true, "Connected \u00b7 seq " + std::to_string(latest)};
        if (probeStatus == 401) return {false, "API Key rejected (401)."};
        return {false, "Sync error (HTTP " + std::to_string(probeStatus) + ")."};
    } catch (const std::exception& error) {
        return {false, std::string("Unreachable (") + error.what() + ")"};
    }
}

} // namespace quillet
