#pragma once

// The Host PC model answering a sync client in the same thread, without a socket: for tests that
// stop a run at an exact point, such as a power cut right after the Host PC took a request.

#include <functional>

#include "quillet/http_transport.h"
#include "support/host_pc_model.h"

namespace quillet::testing {

class InProcessHost : public HttpTransport {
public:
    struct Road {
        HostPcModel* host = nullptr;
        // False: the request fails as if no connection could be made.
        std::function<bool(const HttpRequest&)> reachable;
        // Sees each reply once the Host PC has taken its request, before the client does; an
        // HttpTransportError thrown here loses the reply.
        std::function<void(const HttpRequest&, const HostPcReply&)> answered;
    };

    explicit InProcessHost(Road road) : road_(std::move(road)) {}

    HttpResponse send(const HttpRequest& request) override;

    // The reply as the client's transport hands it over: to the request's sink where it has one,
    // failing as a transfer does where it is larger than the request takes.
    static HttpResponse delivered(const HttpRequest& request, HostPcReply reply);

private:
    Road road_;
};

} // namespace quillet::testing
