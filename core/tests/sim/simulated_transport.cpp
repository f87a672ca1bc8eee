#include "sim/simulated_transport.h"

#include <array>

namespace quillet::sim {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The path and query of an absolute URL, decoded the way an HTTP server reads them.
HostPcRequest modelRequest(const HttpRequest& request) {
    HostPcRequest out;
    out.method = request.method;
    std::string_view url = request.url;
    const auto scheme = url.find("://");
    const auto pathStart = scheme == std::string_view::npos ? 0 : url.find('/', scheme + 3);
    std::string_view target = pathStart == std::string_view::npos ? "/" : url.substr(pathStart);
    const auto question = target.find('?');
    out.path = percentDecode(target.substr(0, question));
    if (question != std::string_view::npos) {
        std::string_view query = target.substr(question + 1);
        while (!query.empty()) {
            const auto amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            const auto eq = pair.find('=');
            out.params.emplace(percentDecode(pair.substr(0, eq)),
                               eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1)));
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
    }
    out.headers = request.headers;
    out.body = request.body.value_or("");
    return out;
}

} // namespace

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
    const std::uint64_t kind = random_() % 8;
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
    return road_.host->answer(modelRequest(request));
}

HttpResponse SimulatedTransport::send(const HttpRequest& request) {
    if (road_.beforeSend) road_.beforeSend(request);
    const Fault fault = pickFault(request);
    std::string line = request.method + " " + modelRequest(request).path;
    *road_.worldTime += 0.05;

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
    default: break;
    }

    HostPcReply reply = answer(request);
    switch (fault) {
    case Fault::replyLost: return fail("Connection reset by peer");
    case Fault::truncatedBody: return fail("transfer closed with outstanding read data remaining");
    case Fault::delayedPastTimeout:
        *road_.worldTime += timeoutSeconds;
        return fail("The request timed out.");
    case Fault::malformedBody:
        reply.status = 200;
        reply.body = reply.body.substr(0, reply.body.size() / 2) + "<html>";
        break;
    default: break;
    }
    if (road_.log) road_.log(line + " -> " + std::to_string(reply.status) + (fault == Fault::none ? "" : " malformed"));

    if (request.maxBodyBytes && reply.body.size() > *request.maxBodyBytes)
        throw HttpTransportError("The reply is too large.");
    HttpResponse response{reply.status, {}};
    if (request.bodySink) {
        if (!request.bodySink(reply.body)) throw HttpTransportError("The reply could not be stored.");
    } else {
        response.body = std::move(reply.body);
    }
    return response;
}

} // namespace quillet::sim
