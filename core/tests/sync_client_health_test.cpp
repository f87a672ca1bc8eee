/*
 * Checks how an address typed by the user becomes a base URL, and how the static health check sums
 * up a host in an ok flag and one line of text. The check sends up to two requests in order: the
 * health route first and then, once that has answered 200 with status "ok", a pull of one change,
 * which shows whether the key is accepted. Tests that need a host start a FakeHostPc, script its
 * replies or its key, and read back both the result and the requests it recorded.
 */
#include "quillet/sync_client.h"

#include <chrono>

#include <gtest/gtest.h>

#include "support/fake_host_pc.h"

using namespace quillet;
using namespace std::chrono_literals;

namespace {

constexpr const char* health = "/api/v1/health";
constexpr const char* pull = "/api/v1/sync/pull";
using Reply = FakeHostPc::Reply;

} // namespace

TEST(SyncClientUrl, NormalizesTheTypedHost) {
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"  host:8080/ ", "http://host:8080"},
        {"host:8080", "http://host:8080"},
        {"\thttps://host.netbird.cloud///\n", "https://host.netbird.cloud"},
        {"HTTP://Host:8080/", "HTTP://Host:8080"},
        {"HttpS://x", "HttpS://x"},
        {"http://host/base/", "http://host/base"},
        {"   ", ""},
        {"", ""},
        {"/", "http:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuilletSyncClient::normalizeServerURL(c.typed), c.expected) << c.typed;
}

// A 200 is not enough to pass: the body must be JSON with the string "ok" as status, or the text
// is "Server HTTP 200." and no probe follows. latest_seq is lenient instead: missing or not a
// number counts as 0, and 7.9 is cut to 7, which then shows up both in the message and in the
// probe's since_seq.
TEST(SyncClientHealth, AnswersOfTheHostBecomeMessages) {
    struct Case {
        const char* name;
        Reply health;
        // Empty where the health reply already ends the check; the pull route is then left
        // unscripted.
        std::optional<Reply> probe;
        bool ok;
        std::string message;
        std::string probeQuery; // "" when no probe is expected
    } cases[] = {
        {"connected", Reply::answer(200, R"({"status":"ok","latest_seq":7})"), Reply::answer(200, "{}"), true,
         "Connected \u00b7 seq 7", "since_seq=7&limit=1"},
        {"fraction cut", Reply::answer(200, R"({"status":"ok","latest_seq":7.9})"), Reply::answer(200, ""),
         true, "Connected \u00b7 seq 7", "since_seq=7&limit=1"},
        {"no latest_seq", Reply::answer(200, R"({"status":"ok"})"), Reply::answer(200, "{}"), true,
         "Connected \u00b7 seq 0", "since_seq=0&limit=1"},
        {"latest_seq of another type", Reply::answer(200, R"({"status":"ok","latest_seq":"7"})"),
         Reply::answer(200, "{}"), true, "Connected \u00b7 seq 0", "since_seq=0&limit=1"},
        {"key rejected", Reply::answer(200, R"({"status":"ok","latest_seq":3})"), Reply::answer(401, "{}"),
         false, "API Key rejected (401).", "since_seq=3&limit=1"},
        {"probe fails", Reply::answer(200, R"({"status":"ok"})"), Reply::answer(500, "{}"), false,
         "Sync error (HTTP 500).", "since_seq=0&limit=1"},
        {"health 404", Reply::answer(404, "{}"), std::nullopt, false, "Server HTTP 404.", ""},
        {"status not ok", Reply::answer(200, R"({"status":"degraded","latest_seq":1})"), std::nullopt, false,
         "Server HTTP 200.", ""},
        {"status missing", Reply::answer(200, R"({"latest_seq":1})"), std::nullopt, false, "Server HTTP 200.",
         ""},
        {"status of another type", Reply::answer(200, R"({"status":true})"), std::nullopt, false,
         "Server HTTP 200.", ""},
        {"body not json", Reply::answer(200, "ok"), std::nullopt, false, "Server HTTP 200.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostPc host;
        host.script("GET", health, c.health);
        if (c.probe) host.script("GET", pull, *c.probe);
        const HealthCheckResult result = QuilletSyncClient::checkHealth(host.baseURL(), "key");
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.message, c.message);
        const auto probes = host.requests("GET", pull);
        if (c.probeQuery.empty()) {
            EXPECT_TRUE(probes.empty());
        } else {
            // Stops the test here on a wrong count, as the next line reads the first probe.
            ASSERT_EQ(probes.size(), 1u);
            EXPECT_EQ(probes[0].query, c.probeQuery);
        }
    }
}

TEST(SyncClientHealth, SendsTheKeyOnBothRequestsOnlyWhenSet) {
    FakeHostPc host;
    host.requireApiKey("s3cret");
    EXPECT_EQ(QuilletSyncClient::checkHealth(host.baseURL(), "s3cret").message, "Connected \u00b7 seq 0");
    for (const auto& request : host.requests()) {
        EXPECT_EQ(request.header("X-API-Key"), "s3cret") << request.path;
        EXPECT_EQ(request.header("Accept"), "application/json") << request.path;
    }

    FakeHostPc keyless;
    keyless.requireApiKey("s3cret");
    // An empty key leaves the header out instead of sending it blank. The health route still
    // answers without a key, so the refusal comes from the probe: the text is the key message, not
    // "Server HTTP 401.", and two requests are on record.
    const HealthCheckResult result = QuilletSyncClient::checkHealth(keyless.baseURL(), "");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "API Key rejected (401).");
    const auto requests = keyless.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests)
        EXPECT_FALSE(request.header("X-API-Key")) << request.path;
}

TEST(SyncClientHealth, TypedHostIsNormalized) {
    FakeHostPc host;
    const std::string typed = "  127.0.0.1:" + std::to_string(host.port()) + "/ ";
    EXPECT_TRUE(QuilletSyncClient::checkHealth(typed, "").ok);
    // The request is looked up by its exact path, so a slash left over from the typed text would
    // give "//api/v1/health" and a count of 0.
    EXPECT_EQ(host.requests("GET", health).size(), 1u);
}

TEST(SyncClientHealth, InvalidHostSendsNothing) {
    // Two texts that are blank once trimmed, a space inside the host name, and a port above the
    // highest possible one, 65535. They get a wording of their own, apart from the "Unreachable"
    // of a valid address that does not answer.
    for (const char* typed : {"   ", "\n", "http://ho st", "host:99999"}) {
        const HealthCheckResult result = QuilletSyncClient::checkHealth(typed, "key");
        EXPECT_FALSE(result.ok) << typed;
        EXPECT_EQ(result.message, "Invalid server URL.") << typed;
    }
}

TEST(SyncClientHealth, ClosedPortIsUnreachable) {
    const std::string base = "http://127.0.0.1:" + std::to_string(unusedLoopbackPort());
    const HealthCheckResult result = QuilletSyncClient::checkHealth(base, "key");
    EXPECT_FALSE(result.ok);
    // rfind with position 0 can match only at the very start, so this is a prefix test. The reason
    // between the brackets is left open.
    EXPECT_EQ(result.message.rfind("Unreachable (", 0), 0u) << result.message;
    EXPECT_EQ(result.message.back(), ')');
}

// Each of the two requests stalls in turn, so the limit has to hold for the probe as well as for
// the health route. The reply would come after 4 s and the time-out is 1 s; the bound of 2 s
// leaves room for a slow machine but not for waiting the reply out.
TEST(SyncClientHealth, SilentHostIsUnreachableWithinTheTimeout) {
    struct Case {
        const char* stalled;
    } cases[] = {{health}, {pull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stalled);
        FakeHostPc host;
        host.script("GET", c.stalled, Reply::inMemory().after(4s));
        const auto start = std::chrono::steady_clock::now();
        const HealthCheckResult result = QuilletSyncClient::checkHealth(host.baseURL(), "key", 1);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.message, "Unreachable (The request timed out.)");
        EXPECT_LT(elapsed, 2.0);
    }
}

TEST(SyncClientHealth, DrippingHostIsUnreachableWithinTheTimeout) {
    // One byte every 100 ms never looks idle; the whole reply would take 3 s.
    FakeHostPc host;
    host.script("GET", health,
                Reply::answer(200, R"({"status":"ok","latest_seq":1,"padding":"0123456"})").dripping(100ms));
    // The limit of 1 s has to cover the whole transfer. One that measured only the gap between
    // bytes would start again every 100 ms and never expire.
    const HealthCheckResult result = QuilletSyncClient::checkHealth(host.baseURL(), "key", 1);
    EXPECT_EQ(result.message, "Unreachable (The request timed out.)");
}

// The health route is not scripted and answers normally, so only the probe fails. With no HTTP
// status to report, it gets the same "Unreachable" wording as a lost health request, not "Sync
// error".
TEST(SyncClientHealth, DroppedProbeIsUnreachable) {
    FakeHostPc host;
    host.script("GET", pull, Reply::inMemory().dropped());
    const HealthCheckResult result = QuilletSyncClient::checkHealth(host.baseURL(), "key");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.rfind("Unreachable (", 0), 0u) << result.message;
}
