/*
 * Carries a request to the model by a plain call, where a failed reachability check, the answered
 * hook or the delivery can each end the send with an error.
 */
#include "support/in_process_host.h"

namespace quillet::testing {

HttpResponse InProcessHost::send(const HttpRequest& request) {
    if (road_.reachable && !road_.reachable(request)) throw HttpTransportError("Could not connect to server");
    HostPcReply reply = road_.host->answer(HostPcRequest::of(request));
    if (road_.answered) road_.answered(request, reply);
    return delivered(request, std::move(reply));
}

HttpResponse InProcessHost::delivered(const HttpRequest& request, HostPcReply reply) {
    // Checked before the sink is called, so an oversized reply leaves nothing in it.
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

} // namespace quillet::testing
