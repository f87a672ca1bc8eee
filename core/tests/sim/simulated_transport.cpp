/*
 * Decides for each request, from a seeded generator, whether it fails and on which side of the
 * host model's work. Faults handled before answer() leave the host untouched; those handled after
 * it find the request already taken, though the caller sees an error or an unreadable body. The
 * hooks run in a fixed order around that: beforeSend, reachable, refused, answered, then reachable
 * again. The host and the time line are raw pointers used without a check, so both must be set and
 * outlive the transport.
 */
#include "sim/simulated_transport.h"

#include <array>

#include "support/in_process_host.h"

namespace quillet::sim {

const char* faultName(Fault fault) {
    switch (fault) {
    case Fault::none: return "none";
    case Fault::requestLost: return "request lost";
    case Fault::replyLost: return "reply lost";
    case Fault::serverError: return "500";
    case Fault::unauthorized: return "401";
    case Fault::timedOut: return "timed out";
    case Fault::malformedBody: return "malformed body";
    case Fault::truncatedBody: return "truncated body";
    case Fault::delayedPastTimeout: return "reply after the time-out";
    }
    return "?";
}

SimulatedTransport::SimulatedTransport(Road road, std::uint64_t seed) : road_(std::move(road)), random_(seed) {}

Fault SimulatedTransport::pickFault(const HttpRequest& request) {
    // Drawn for every request, so that a history's faults do not depend on the fault rate's
    // effect on earlier requests.
    const double roll = std::uniform_real_distribution<double>(0, 1)(random_);
    // The 8 must equal the length of the array below, which is indexed without a check.
    const std::uint64_t kind = random_() % 8;
    // A rate of 0 lets every request through; at 0.25 a roll of 0.1 fails and one of 0.25 does
    // not.
    if (roll >= road_.faultRate) return Fault::none;
    static constexpr std::array faults{Fault::requestLost,  Fault::replyLost,     Fault::serverError,
                                       Fault::unauthorized, Fault::timedOut,      Fault::malformedBody,
                                       Fault::truncatedBody, Fault::delayedPastTimeout};
    Fault fault = faults[kind];
    // A body that is not JSON is a fault of JSON replies; bytes come whole or not at all.
    if (fault == Fault::malformedBody && (request.method == "PUT" || request.bodySink)) fault = Fault::truncatedBody;
    return fault;
}

HostPcReply SimulatedTransport::answer(const HttpRequest& request) {
    return road_.host->answer(HostPcRequest::of(request));
}

HttpResponse SimulatedTransport::send(const HttpRequest& request) {
    if (road_.beforeSend) road_.beforeSend(request);
    // Drawn before the reachable and refused checks, so a request stopped there uses up its draws
    // too and later faults stay the same.
    const Fault fault = pickFault(request);
    std::string line = request.method + " " + HostPcRequest::of(request).path;
    *road_.worldTime += 0.05;
    if (road_.reachable && !road_.reachable()) {
        if (road_.log) road_.log(line + " -> unreachable");
        throw HttpTransportError("Could not connect to server");
    }
    if (road_.refused)
        if (const std::optional<int> status = road_.refused(request)) {
            if (road_.log) road_.log(line + " -> " + std::to_string(*status) + " refused");
            return HttpResponse{*status, R"({"detail":"Service Unavailable"})"};
        }

    // Never returns: the return type only lets the cases below write "return fail(...)".
    auto fail = [&](const std::string& text) -> HttpResponse {
        if (road_.log) road_.log(line + " -> " + faultName(fault));
        throw HttpTransportError(text);
    };
    switch (fault) {
    case Fault::requestLost: return fail("Could not connect to server");
    case Fault::timedOut:
        *road_.worldTime += timeoutSeconds;
        return fail("The request timed out.");
    case Fault::serverError:
        if (road_.log) road_.log(line + " -> 500");
        return HttpResponse{500, R"({"detail":"Internal Server Error"})"};
    case Fault::unauthorized:
        if (road_.log) road_.log(line + " -> 401");
        return HttpResponse{401, R"({"detail":"Invalid API key"})"};
    // The remaining faults need the host to have taken the request first.
    default: break;
    }

    HostPcReply reply = answer(request);
    if (road_.answered) road_.answered(request);
    // Asked again because the answered hook may have cut the power; this outranks the drawn fault.
    if (road_.reachable && !road_.reachable()) {
        if (road_.log) road_.log(line + " -> taken, the reply lost with the power");
        throw HttpTransportError("Connection reset by peer");
    }
    switch (fault) {
    case Fault::replyLost: return fail("Connection reset by peer");
    case Fault::truncatedBody: return fail("transfer closed with outstanding read data remaining");
    case Fault::delayedPastTimeout:
        *road_.worldTime += timeoutSeconds;
        return fail("The request timed out.");
    case Fault::malformedBody:
        // The status is forced to 200 whatever the host said; a body {"ok":true} of 11 characters
        // becomes {"ok"<html>.
        reply.status = 200;
        reply.body = reply.body.substr(0, reply.body.size() / 2) + "<html>";
        break;
    default: break;
    }
    // Only none and malformedBody get this far, so one suffix is enough.
    if (road_.log) road_.log(line + " -> " + std::to_string(reply.status) + (fault == Fault::none ? "" : " malformed"));

    return testing::InProcessHost::delivered(request, std::move(reply));
}

} // namespace quillet::sim
