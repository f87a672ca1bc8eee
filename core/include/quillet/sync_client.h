#pragma once

// The client of the Host PC's HTTP/JSON sync API. A client is made for one operation (a sync
// run, a preview fetch) and dropped after it; its operations block, so callers run them off the
// user-interface thread. One client runs one operation at a time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quillet/sync_result.h"

namespace quillet {

class QuilletRepository;
class HttpTransport;
struct Attachment;

class QuilletSyncClient {
public:
    // What the app passes for sync runs and previews, and for the connection test.
    static constexpr double defaultTimeout = 10;
    static constexpr double defaultHealthTimeout = 4;

    // `timeout` is the idle time-out of every request; a request must also end within the larger
    // of `timeout` and 30 seconds. The repository's clock gives "now" and the zone of the status texts.
    QuilletSyncClient(QuilletRepository& repo, std::string_view serverURL, std::string_view apiKey,
                      std::filesystem::path cacheDirectory, double timeout = defaultTimeout);
    // Sends every request through `transport` instead of an HTTP session of its own.
    QuilletSyncClient(QuilletRepository& repo, std::string_view serverURL, std::string_view apiKey,
                      std::filesystem::path cacheDirectory, std::unique_ptr<HttpTransport> transport);
    ~QuilletSyncClient();
    QuilletSyncClient(const QuilletSyncClient&) = delete;
    QuilletSyncClient& operator=(const QuilletSyncClient&) = delete;

    // Tests the Host PC at `serverURL` with `apiKey` (sent as given); never throws.
    static HealthCheckResult checkHealth(std::string_view serverURL, std::string_view apiKey,
                                         double timeout = defaultHealthTimeout);

    // One exchange: push the outbox in batches, upload changed files, pull newer records page by
    // page and record how far it got. Never throws.
    SyncResult syncOnce();

    // Uploads every attachment whose bytes the Host PC lacks; returns (uploaded, file conflicts).
    std::pair<std::int64_t, std::int64_t> uploadPendingAttachments(const std::string& deviceLabel);
    // Fetches the Host PC's bytes into the cache folder; the written file, or none.
    std::optional<std::filesystem::path> downloadAttachment(const Attachment& attachment);
    // A local file at least as fresh as the Host PC's, downloading only when needed; or none.
    std::optional<std::filesystem::path> ensureLatestAttachment(const Attachment& attachment);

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
    static std::pair<long, nlohmann::json> requestJSON(HttpTransport& session, const std::string& method,
                                                       const std::string& url, const std::string& apiKey,
                                                       const std::optional<nlohmann::json>& body);

    // The result of a failed run: "Offline" with the number of outbox entries still waiting.
    SyncResult offline(const std::string& error);

    enum class UploadOutcome { uploaded, conflict, skipped, afterPull };
    struct UploadStep {
        std::int64_t uploaded = 0;
        std::int64_t conflicts = 0;
        // Files whose upload waits for the pull that follows (ids).
        std::vector<std::string> afterPull;
    };
    // Every pending file; with `pullFollows`, one whose upload would make a conflict copy waits
    // for the pull, which brings the copy an earlier upload of the same bytes made.
    UploadStep uploadAttachments(const std::string& deviceLabel, bool pullFollows);
    UploadStep uploadAfterPull(const std::vector<std::string>& ids, const std::string& deviceLabel);
    UploadOutcome uploadAttachment(const Attachment& attachment, const std::string& deviceLabel, bool pullFollows);
    // The bytes an upload would send are the Host PC's already, as the conflict copy `copyId`:
    // taken over as the reply of that upload was. False when nothing was taken over.
    bool takeOverHeldCopy(const Attachment& attachment, const std::string& bytes, const std::string& hash,
                          const std::string& copyId);
    void takeOverConflict(const Attachment& attachment, const std::string& bytes, const std::string& hash,
                          const nlohmann::json& reply);
    // The cache file of an attachment, or none when the name would not stay in the cache folder.
    std::optional<std::filesystem::path> cacheFileFor(const std::string& id, const std::string& fileName) const;
    std::string attachmentURL(const std::string& id, const char* what) const;

    QuilletRepository& repo_;
    std::string serverURL_;
    std::string apiKey_;
    std::filesystem::path cacheDirectory_;
    std::unique_ptr<HttpTransport> session_;
};

} // namespace quillet
