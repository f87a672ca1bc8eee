/*
 * Exercises HttpSession over real loopback connections: what it sends, what it returns, and which
 * failures surface as HttpTransportError. FakeHostPc plays scripted replies and records parsed
 * requests, while RawHttpCapture keeps the request head as text for checks on exact header lines.
 * An HTTP error status is an ordinary response; exceptions are for dropped, refused, timed-out or
 * oversized transfers.
 */
#include "http_session.h"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/fake_host_pc.h"
#include "support/raw_http_capture.h"

using namespace quillet;
using namespace std::chrono_literals;

namespace {

using Reply = FakeHostPc::Reply;

// Uses the steady clock, so a change of the system time cannot disturb the measured limits.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(HttpSession, SendsMethodHeadersAndBodyAndReturnsAnyStatus) {
    FakeHostPc host;
    // The script is keyed by path alone; the query is recorded separately and checked below.
    host.script("PUT", "/x", Reply::answer(418, "teapot"));
    HttpSession session(HttpTimeouts{5, 30});
    HttpRequest request{
        "PUT", host.baseURL() + "/x?a=1", {{"Content-Type", "text/plain"}, {"X-One", "1"}}, "data"};
    const HttpResponse response = session.send(request);
    EXPECT_EQ(response.status, 418);
    EXPECT_EQ(response.body, "teapot");

    const auto seen = host.requests("PUT", "/x");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].query, "a=1");
    EXPECT_EQ(seen[0].body, "data");
    EXPECT_EQ(seen[0].header("X-One"), "1");
    EXPECT_EQ(seen[0].header("Content-Type"), "text/plain");
}

TEST(HttpSession, HeaderValuesCannotAddHeaders) {
    FakeHostPc host;
    HttpSession session(HttpTimeouts{5, 30});
    session.send(
        {"GET", host.baseURL() + "/api/v1/health", {{"X-API-Key", "key\r\nX-Evil: 1\n"}}, std::nullopt});
    const auto seen = host.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].header("X-Evil"));
    // Carriage returns and line feeds are removed from the value, so what would have been a second
    // header stays inside the first.
    EXPECT_EQ(seen[0].header("X-API-Key"), "keyX-Evil: 1");
}

TEST(HttpSession, EmptyHeaderValuesAreSent) {
    RawHttpCapture capture;
    HttpSession session(HttpTimeouts{5, 30});
    session.send({"PUT", capture.baseURL() + "/x", {{"X-Base-Sha256", ""}, {"Content-Type", "a/b"}}, "body"});
    const auto heads = capture.requestHeads();
    ASSERT_EQ(heads.size(), 1u);
    // The leading line break ties the match to the start of a header line.
    EXPECT_NE(heads[0].find("\r\nX-Base-Sha256:"), std::string::npos) << heads[0];
    EXPECT_EQ(heads[0].find("Expect:"), std::string::npos) << heads[0];
}

TEST(HttpSession, DroppedReplyIsATransportError) {
    FakeHostPc host;
    host.script("GET", "/x", Reply::answer(200, R"({"a":1})").dropped());
    HttpSession session(HttpTimeouts{5, 30});
    EXPECT_THROW(session.send({"GET", host.baseURL() + "/x", {}, std::nullopt}), HttpTransportError);
    // The session stays usable after a broken connection.
    EXPECT_EQ(session.send({"GET", host.baseURL() + "/api/v1/health", {}, std::nullopt}).status, 200);
}

TEST(HttpSession, ClosedPortIsATransportError) {
    HttpSession session(HttpTimeouts{5, 30});
    const std::string url = "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/";
    EXPECT_THROW(session.send({"GET", url, {}, std::nullopt}), HttpTransportError);
}

// The server holds its reply for 4 s and the idle limit is 1 s, so an end between 0.9 and 2 s must
// come from the limit and not from the reply.
TEST(HttpSession, SilentServerFailsWithinTheIdleTimeout) {
    FakeHostPc host;
    host.script("GET", "/slow", Reply::answer(200).after(4s));
    HttpSession session(HttpTimeouts{1, 30});
    const auto start = std::chrono::steady_clock::now();
    try {
        session.send({"GET", host.baseURL() + "/slow", {}, std::nullopt});
        // Reached only if send returns, which would otherwise let the test pass without any
        // timeout.
        FAIL() << "a reply arrived";
    } catch (const HttpTransportError& error) {
        EXPECT_STREQ(error.what(), "The request timed out.");
    }
    const double elapsed = secondsSince(start);
    EXPECT_GE(elapsed, 0.9);
    EXPECT_LT(elapsed, 2.0);
}

TEST(HttpSession, TotalTimeoutEndsATransferThatKeepsTrickling) {
    FakeHostPc host;
    host.script("GET", "/slow", Reply::answer(200).after(3s));
    // The first number is the idle limit and the second the total, in seconds. A reply held for 3
    // s stays within the 10 s idle limit, so the 1 s total has to end it.
    HttpSession session(HttpTimeouts{10, 1});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(session.send({"GET", host.baseURL() + "/slow", {}, std::nullopt}), HttpTransportError);
    EXPECT_LT(secondsSince(start), 2.0);
}

TEST(HttpSession, ReplyBodiesPastTheirCapFail) {
    FakeHostPc host;
    // Scripted for repeated use, since this test sends five requests to the same path.
    host.script("GET", "/x", Reply::answer(200, "123456"), FakeHostPc::always);
    HttpSession session(HttpTimeouts{5, 30});
    struct Case {
        // The cap is inclusive: the body has 6 bytes, so a cap of 6 lets it through and 5 fails,
        // with or without a sink.
        std::size_t cap;
        bool withSink;
        std::optional<std::string> error; // none: the body arrives whole
    } cases[] = {
        {6, false, std::nullopt},
        {6, true, std::nullopt},
        {5, false, "The reply is larger than 5 bytes."},
        {5, true, "The reply is larger than 5 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cap) + (c.withSink ? " sink" : ""));
        HttpRequest request;
        request.url = host.baseURL() + "/x";
        request.maxBodyBytes = c.cap;
        std::string streamed;
        // With a sink the pieces go there and response.body stays empty; returning true lets the
        // transfer continue.
        if (c.withSink) request.bodySink = [&](std::string_view piece) {
            streamed += piece;
            return true;
        };
        try {
            const HttpResponse response = session.send(request);
            EXPECT_FALSE(c.error);
            EXPECT_EQ(c.withSink ? streamed : response.body, "123456");
            EXPECT_EQ(response.body, c.withSink ? "" : "123456");
        } catch (const HttpTransportError& error) {
            // If a row expects no error, "no error" cannot equal the message, so the failure
            // prints what was thrown.
            EXPECT_EQ(error.what(), c.error.value_or("no error"));
        }
    }
    HttpRequest refused;
    refused.url = host.baseURL() + "/x";
    // A sink that returns false ends the transfer, which the caller sees as a transport error.
    refused.bodySink = [](std::string_view) { return false; };
    EXPECT_THROW(session.send(refused), HttpTransportError);
}

// The scheme is accepted in any case but must be http or https, followed by two slashes and a
// host. A space in the host is refused, as is port 99999, which exceeds the 65535 maximum.
TEST(HttpSession, OnlyHttpUrlsWithAHostAreValid) {
    struct Case {
        const char* url;
        bool valid;
    } cases[] = {
        {"http://host:8080/api/v1/health", true},
        {"HTTPS://Host/api", true},
        {"http:///api/v1/health", false},
        {"http://ho st/api", false},
        {"http://host:99999/api", false},
        {"ftp://host/api", false},
        {"/api/v1/health", false},
        {"http:/api/v1/health", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidHttpURL(c.url), c.valid) << c.url;
}
