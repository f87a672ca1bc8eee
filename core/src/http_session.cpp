/*
 * Runs one blocking HTTP request at a time on a curl handle that lives as long as the session.
 * send sets every option anew from the request, and during curl_easy_perform curl calls onBody
 * with reply bytes and onProgress to watch for idleness. A callback can only stop the transfer
 * through its return value, so it leaves the reason in BodyTarget or IdleWatch, and send reads
 * those flags afterwards to choose the exception text. An HTTP error status such as 404 is a
 * normal return; exceptions stand for exchanges that didn't complete.
 */
#include "http_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <curl/curl.h>

namespace quillet {

namespace {

// libcurl wants one global initialisation before any handle exists, and one clean-up at exit.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

void ensureCurlGlobal() {
    // A local static is initialised once even when threads race here, and its destructor runs at
    // exit.
    static const CurlGlobal global;
    (void)global;
}

// Rounds up, so 0.0004 s becomes 1 ms and not 0, which curl takes as "no limit given". The negated
// test sends NaN to 0 along with zero and negative values, and the cap of one day keeps the cast
// in range.
long toMilliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<long>(std::min(std::ceil(seconds * 1000.0), 24.0 * 3600 * 1000));
}

// A line break in a value would start a new header line, and a NUL would cut the line short at
// c_str().
std::string withoutLineBreaks(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value)
        if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
    return out;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Progress of one transfer, watched for idleness: any byte in either direction counts.
struct IdleWatch {
    using Clock = std::chrono::steady_clock;
    Clock::duration limit;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastBytes = 0;
    bool timedOut = false;
};

// Curl passes running totals, so a changed sum means bytes moved since the last call. A non-zero
// return makes curl abort the transfer.
int onProgress(void* data, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto& watch = *static_cast<IdleWatch*>(data);
    const auto now = IdleWatch::Clock::now();
    const curl_off_t bytes = dlnow + ulnow;
    if (bytes != watch.lastBytes) {
        watch.lastBytes = bytes;
        watch.lastActivity = now;
        return 0;
    }
    if (now - watch.lastActivity >= watch.limit) {
        watch.timedOut = true;
        return 1;
    }
    return 0;
}

// Where a reply body goes, and how much of it is accepted.
struct BodyTarget {
    // Used only when the sink is empty; otherwise the reply body stays out of memory.
    std::string* buffer;
    const std::function<bool(std::string_view)>* sink;
    std::optional<std::size_t> limit;
    std::size_t received = 0;
    bool tooLarge = false;
    bool sinkFailed = false;
};

// The size is checked before the bytes are passed on: with a limit of 100 and two chunks of 60,
// the first is delivered and the second, making 120, is refused. Returning 0 for a non-empty chunk
// makes curl fail the transfer.
size_t onBody(char* data, size_t size, size_t count, void* target) {
    auto& body = *static_cast<BodyTarget*>(target);
    const std::size_t n = size * count;
    body.received += n;
    if (body.limit && body.received > *body.limit) {
        body.tooLarge = true;
        return 0;
    }
    if (*body.sink) {
        if (!(*body.sink)(std::string_view(data, n))) {
            body.sinkFailed = true;
            return 0;
        }
    } else {
        body.buffer->append(data, n);
    }
    return n;
}

} // namespace

struct HttpSession::Handle {
    CURL* curl = nullptr;
    ~Handle() {
        if (curl) curl_easy_cleanup(curl);
    }
};

HttpSession::HttpSession(HttpTimeouts timeouts) : handle_(std::make_unique<Handle>()), timeouts_(timeouts) {
    ensureCurlGlobal();
    // A null handle isn't reported here; send throws for it.
    handle_->curl = curl_easy_init();
}

// Defaulted here because Handle is an incomplete type in the header, and unique_ptr needs the full
// type to delete it.
HttpSession::~HttpSession() = default;

HttpResponse HttpSession::send(const HttpRequest& request) {
    CURL* curl = handle_->curl;
    if (!curl) throw HttpTransportError("HTTP client could not be created.");
    // Reset drops the previous request's options but keeps open connections for reuse.
    curl_easy_reset(curl);

    HttpResponse response;
    // Curl keeps plain pointers to this buffer, the watch, the header list and the body target, so
    // all of them must outlive curl_easy_perform.
    char errorText[CURL_ERROR_SIZE] = {};
    IdleWatch watch{std::chrono::milliseconds(toMilliseconds(timeouts_.idleSeconds))};

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        // On failure the list built so far is still owned by `headers` and is freed as the
        // exception leaves.
        if (!next) throw HttpTransportError("Out of memory building the request.");
        (void)headers.release();
        // From the second header on, `next` is the head already held; without the release above,
        // reset would free the very list it is given.
        headers.reset(next);
    };
    for (const auto& [name, value] : request.headers) {
        const std::string clean = withoutLineBreaks(value);
        // libcurl drops "Name:" with nothing after it; "Name;" sends the header with an empty value.
        addHeader(clean.empty() ? withoutLineBreaks(name) + ";" : withoutLineBreaks(name) + ": " + clean);
    }
    // Bodies go out at once; waiting for "100 Continue" would only add a round trip.
    addHeader("Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect reaches the caller as its 3xx status.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // The path goes out exactly as built, dot segments included.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // Keeps curl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    BodyTarget bodyTarget{&response.body, &request.bodySink, request.maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bodyTarget);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, toMilliseconds(timeouts_.idleSeconds));
    // Zero tells curl there is no overall limit.
    long totalMs = timeouts_.totalSeconds ? toMilliseconds(*timeouts_.totalSeconds) : 0L;
    if (timeouts_.deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*timeouts_.deadline -
                                                                                std::chrono::steady_clock::now());
        // Must throw here: a remainder of 0 passed on to curl would mean no limit instead of no
        // time.
        if (left.count() <= 0) throw HttpTransportError("The request timed out.");
        const long leftMs = static_cast<long>(std::min<long long>(left.count(), 24LL * 3600 * 1000));
        // The shorter limit wins: a total of 30 s with 12 s left to the deadline gives 12000 ms.
        totalMs = totalMs > 0 ? std::min(totalMs, leftMs) : leftMs;
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs);

    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        // The explicit size lets a body contain NUL bytes. Curl doesn't copy the data, so the
        // request must stay unchanged until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    }

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        // The flags come before curl's own message, since an abort by a callback yields only a
        // generic error code.
        if (watch.timedOut || code == CURLE_OPERATION_TIMEDOUT) throw HttpTransportError("The request timed out.");
        if (bodyTarget.tooLarge)
            throw HttpTransportError("The reply is larger than " + std::to_string(*request.maxBodyBytes) +
                                     " bytes.");
        if (bodyTarget.sinkFailed) throw HttpTransportError("The reply could not be stored.");
        throw HttpTransportError(errorText[0] ? std::string(errorText)
                                              : std::string(curl_easy_strerror(code)));
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

bool isValidHttpURL(const std::string& url) {
    // The parser below forgives missing or extra slashes ("http:/x", "http:///x" name the host "x");
    // a base URL must spell its host out.
    const auto authority = url.find("://");
    if (authority == std::string::npos || url.size() <= authority + 3 || url[authority + 3] == '/')
        return false;
    ensureCurlGlobal();
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    bool valid = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    if (valid) {
        char* scheme = nullptr;
        // Curl allocates the scheme text, hence the curl_free below, which accepts null.
        valid = curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme &&
                (std::string(scheme) == "http" || std::string(scheme) == "https");
        curl_free(scheme);
    }
    curl_url_cleanup(parsed);
    return valid;
}

} // namespace quillet
