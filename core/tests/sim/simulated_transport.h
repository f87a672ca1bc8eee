#pragma once

// An in-process road to the simulated Host PC: each request is handed to the HostPcModel in the
// same thread, on the simulation's clock, and a seeded share of them fails on the way.

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "quillet/http_transport.h"
#include "support/host_pc_model.h"

namespace quillet::sim {

enum class Fault {
    none,
    requestLost,        // never reaches the Host PC
    replyLost,          // the Host PC applied it, the connection drops before the reply
    serverError,        // 500 without applying
    unauthorized,       // 401 without applying
    timedOut,           // no answer within the time-out, not applied
    malformedBody,      // applied, then a 200 whose body is not JSON
    truncatedBody,      // applied, the body stops half-way
    delayedPastTimeout, // applied, the reply comes after the client gave up
};

const char* faultName(Fault fault);

class SimulatedTransport : public HttpTransport {
public:
    struct Road {
        HostPcModel* host = nullptr;
        // The simulation's own time line, moved by every exchange.
        double* worldTime = nullptr;
        // A request fails with this probability.
        double faultRate = 0;
        // Where each exchange is written down (the history's log).
        std::function<void(const std::string&)> log;
        // Sees each request before it goes, faults or not.
        std::function<void(const HttpRequest&)> beforeSend;
        // False: the device cannot reach the Host PC (it is offline, or its power has gone).
        std::function<bool()> reachable;
        // A status the request is answered with instead of the Host PC's, which never sees it.
        std::function<std::optional<int>(const HttpRequest&)> refused;
        // Told once the Host PC has taken a request; the reply is lost when the device can no
        // longer be reached then.
        std::function<void(const HttpRequest&)> answered;
    };

    SimulatedTransport(Road road, std::uint64_t seed);

    HttpResponse send(const HttpRequest& request) override;

    // The client's idle time-out, after which a silent request fails.
    static constexpr double timeoutSeconds = 10;

private:
    Fault pickFault(const HttpRequest& request);
    HostPcReply answer(const HttpRequest& request);

    Road road_;
    std::mt19937_64 random_;
};

} // namespace quillet::sim
