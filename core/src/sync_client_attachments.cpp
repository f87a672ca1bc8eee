#include "quillet/sync_client.h"

#include <system_error>

#include "atomic_file_writer.h"
#include "file_bytes.h"
#include "http_session.h"
#include "quillet/attachment.h"
#include "quillet/attachment_cache_file.h"
#include "quillet/database.h"
#include "quillet/repository.h"
#include "sync_wire.h"

namespace quillet {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A change object for an attachment record of an upload reply; none without a string "id".
std::optional<json> attachmentChange(const json& reply, std::string_view key) {
    const auto it = reply.find(key);
    if (it == reply.end() || !it->is_object()) return std::nullopt;
    const auto id = it->find("id");
    if (id == it->end() || !id->is_string()) return std::nullopt;
    return json{{"table_name", "attachments"},
                {"record_id", *id},
                {"server_seq", wire::integerAt(*it, "server_seq", 0)},
                {"record", *it}};
}

bool isRegularFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

} // namespace

std::string QuilletSyncClient::attachmentURL(const std::string& id, const char* what) const {
    // An identifier is one path segment: it names no other endpoint ("" is no URL).
    if (id.empty() || wire::isDotSegment(id)) return {};
    return serverURL_ + "/api/v1/attachments/" + wire::percentEncodePathSegment(id) + "/" + what;
}

std::optional<fs::path> QuilletSyncClient::cacheFileFor(const std::string& id,
                                                        const std::string& fileName) const {
    if (id.empty()) return std::nullopt;
    const fs::path path = attachmentCachePath(cacheDirectory_, id, fileName);
    const fs::path name = path.filename();
    // The name is one plain component; checked again here because it comes from the Host PC.
    if (path.parent_path() != cacheDirectory_ || name.empty() || name == "." || name == "..")
        return std::nullopt;
    return path;
}

std::pair<std::int64_t, std::int64_t>
QuilletSyncClient::uploadPendingAttachments(const std::string& deviceLabel) {
    const UploadStep step = uploadAttachments(deviceLabel, false);
    return {step.uploaded, step.conflicts};
}

QuilletSyncClient::UploadStep QuilletSyncClient::uploadAttachments(const std::string& deviceLabel,
                                                                   bool pullFollows) {
    UploadStep step;
    if (serverURL_.empty()) return step;
    std::vector<Attachment> pending;
    try {
        pending = repo_.listPendingUploadAttachments();
        // The records of what goes are on disk before the bytes reach the Host PC.
        if (!pending.empty()) repo_.db()->flushCommits();
    } catch (const std::exception&) {
        pending.clear();
    }
    for (const Attachment& attachment : pending) {
        switch (uploadAttachment(attachment, deviceLabel, pullFollows)) {
        case UploadOutcome::uploaded: ++step.uploaded; break;
        case UploadOutcome::conflict: ++step.conflicts; break;
        case UploadOutcome::afterPull: step.afterPull.push_back(attachment.id); break;
        case UploadOutcome::skipped: break;
        }
    }
    return step;
}

QuilletSyncClient::UploadStep QuilletSyncClient::uploadAfterPull(const std::vector<std::string>& ids,
                                                                 const std::string& deviceLabel) {
    UploadStep step;
    for (const std::string& id : ids) {
        std::optional<Attachment> attachment;
        try {
            attachment = repo_.getAttachment(id);
        } catch (const std::exception&) {
            continue;
        }
        // The pull may have taken it away or settled it.
        if (!attachment || attachment->localCachePath.empty() ||
            (!attachment->minioKey.empty() && !attachment->dirtyLocal))
            continue;
        switch (uploadAttachment(*attachment, deviceLabel, false)) {
        case UploadOutcome::uploaded: ++step.uploaded; break;
        case UploadOutcome::conflict: ++step.conflicts; break;
        case UploadOutcome::afterPull:
        case UploadOutcome::skipped: break;
        }
    }
    return step;
}

QuilletSyncClient::UploadOutcome QuilletSyncClient::uploadAttachment(const Attachment& attachment,
                                                                     const std::string& deviceLabel,
                                                                     bool pullFollows) {
    if (!isRegularFile(attachment.localCachePath)) return UploadOutcome::skipped;
    const std::optional<std::string> bytes = readFileBytes(attachment.localCachePath);
    if (!bytes) return UploadOutcome::skipped;
    const std::string hash = wire::sha256Hex(*bytes);
    const std::string url = attachmentURL(attachment.id, "blob");
    if (!isValidHttpURL(url)) return UploadOutcome::skipped;

    // The Host PC may hold these bytes already: an upload whose record a power cut or a restored
    // copy of the file took back. Sent again on the old base they would come back as a conflict copy.
    const std::string metaURL = attachmentURL(attachment.id, "meta");
    try {
        const auto [status, meta] = requestJSON(*session_, "GET", metaURL, apiKey_, std::nullopt);
        // Bytes not there (404, or no hash) go; an answer that tells nothing waits for the next run.
        const auto named = meta.find("sha256");
        if (status != 404 && (status != 200 || named == meta.end() || !named->is_string()))
            return UploadOutcome::skipped;
        const std::string remote = status == 200 ? named->get<std::string>() : "";
        if (!remote.empty() && remote == hash) {
            try {
                repo_.markAttachmentUploaded(attachment.id,
                                             attachment.minioKey.empty() ? "blob/" + attachment.id : attachment.minioKey,
                                             hash, static_cast<std::int64_t>(bytes->size()));
            } catch (const std::exception&) {
            }
            return UploadOutcome::uploaded;
        }
        // An earlier upload of these bytes made a conflict copy of them: they are not sent again.
        std::optional<std::string> copy;
        try {
            copy = repo_.hostHeldBytes(attachment.id, hash).asCopy;
        } catch (const std::exception&) {
        }
        if (copy && takeOverHeldCopy(attachment, *bytes, hash, *copy)) return UploadOutcome::conflict;
        // The Host PC's bytes moved on from those last synced: the upload makes a conflict copy,
        // unless an earlier one made it already, which the pull brings.
        if (!remote.empty() && remote != attachment.syncedSha256 && pullFollows) return UploadOutcome::afterPull;
    } catch (const HttpTransportError&) {
        return UploadOutcome::skipped;
    }

    HttpRequest request;
    request.method = "PUT";
    request.url = url;
    request.headers = {
        {"Content-Type", attachment.mimeType.empty() ? "application/octet-stream" : attachment.mimeType},
        {"X-File-Name", wire::percentEncodePath(attachment.fileName)},
        {"X-Rel-Path", wire::percentEncodePath(attachment.relPath.empty() ? attachment.fileName : attachment.relPath)},
        {"X-Base-Sha256", attachment.syncedSha256},
        {"X-Device-Label", wire::percentEncodePath(deviceLabel)},
    };
    if (!apiKey_.empty()) request.headers.emplace_back("X-API-Key", apiKey_);
    request.body = *bytes;
    request.maxBodyBytes = wire::maxJSONReplyBytes;

    HttpResponse response;
    try {
        response = session_->send(request);
    } catch (const HttpTransportError&) {
        return UploadOutcome::skipped;
    }
    if (response.status < 200 || response.status > 299) return UploadOutcome::skipped;
    const json reply = wire::objectFromBody(response.body);

    if (wire::isTrueAt(reply, "conflict")) {
        takeOverConflict(attachment, *bytes, hash, reply);
        return UploadOutcome::conflict;
    }
    try {
        repo_.markAttachmentUploaded(attachment.id, wire::stringAt(reply, "minio_key", "blob/" + attachment.id), hash,
                                     static_cast<std::int64_t>(bytes->size()));
    } catch (const std::exception&) {
        // The Host PC has the bytes; the next run finds them there.
    }
    return UploadOutcome::uploaded;
}

bool QuilletSyncClient::takeOverHeldCopy(const Attachment& attachment, const std::string& bytes,
                                         const std::string& hash, const std::string& copyId) {
    try {
        const std::optional<Attachment> copy = repo_.getAttachment(copyId);
        if (!copy) return false;
        // The copy's own file, or these bytes in one of its own.
        if (!isRegularFile(copy->localCachePath)) {
            std::error_code error;
            fs::create_directories(cacheDirectory_, error);
            const auto target = cacheFileFor(copyId, copy->fileName);
            if (!target || target->string() == attachment.localCachePath || !writeFileAtomically(*target, bytes))
                return false;
            repo_.setAttachmentLocalCache(copyId, target->string(), hash);
        }
        repo_.takeHostFileState(attachment.id);
        if (const auto original = repo_.getAttachment(attachment.id)) downloadAttachment(*original);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void QuilletSyncClient::takeOverConflict(const Attachment& attachment, const std::string& bytes,
                                         const std::string& hash, const json& reply) {
    // The device's bytes live only in the local file until the conflict copy holds them: the
    // local file is marked clean and replaced by the Host PC's version only after that.
    bool copySaved = false;
    if (auto change = attachmentChange(reply, "conflict_attachment")) {
        const json& copy = (*change)["record"];
        const std::string copyId = (*change)["record_id"];
        const std::string copyName = wire::stringAt(copy, "file_name", attachment.fileName);
        std::error_code error;
        fs::create_directories(cacheDirectory_, error);
        const auto target = cacheFileFor(copyId, copyName);
        // A copy is a new attachment: one named like the original, like its file or like any
        // attachment already stored would overwrite that attachment's bytes.
        bool known = true;
        try {
            // Tombstoned rows count: applying the copy would bring one back with the wrong bytes.
            known = repo_.db()->queryOne("SELECT 1 FROM attachments WHERE id = ?", {copyId}).has_value();
        } catch (const std::exception&) {
        }
        const bool distinct =
            !known && copyId != attachment.id && target && target->string() != attachment.localCachePath;
        if (distinct && writeFileAtomically(*target, bytes)) {
            try {
                repo_.applyRemoteChanges({*change});
                repo_.setAttachmentLocalCache(copyId, target->string(), hash);
                copySaved = repo_.getAttachment(copyId).has_value();
            } catch (const std::exception&) {
                copySaved = false;
            }
            if (!copySaved) fs::remove(*target, error);
        }
    }
    if (!copySaved) return;

    try {
        repo_.clearAttachmentDirty(attachment.id);
    } catch (const std::exception&) {
    }
    if (auto change = attachmentChange(reply, "original_attachment")) {
        try {
            repo_.applyRemoteChanges({*change});
            if (auto original = repo_.getAttachment((*change)["record_id"].get<std::string>()))
                downloadAttachment(*original);
        } catch (const std::exception&) {
        }
    }
}

std::optional<fs::path> QuilletSyncClient::downloadAttachment(const Attachment& attachment) {
    if (serverURL_.empty()) return std::nullopt;
    const std::string url = attachmentURL(attachment.id, "blob");
    if (!isValidHttpURL(url)) return std::nullopt;

    std::error_code error;
    fs::create_directories(cacheDirectory_, error);
    if (error) return std::nullopt;
    const auto target = cacheFileFor(attachment.id, attachment.fileName);
    if (!target) return std::nullopt;

    // The bytes go straight to a temporary file beside the target, so a large file never sits
    // in memory whole; the target is replaced only by a complete 200 reply.
    AtomicFileWriter file(*target);
    if (!file.ok()) return std::nullopt;
    wire::Sha256Stream hash;
    HttpRequest request;
    request.url = url;
    if (!apiKey_.empty()) request.headers.emplace_back("X-API-Key", apiKey_);
    request.maxBodyBytes = wire::maxAttachmentBytes;
    request.bodySink = [&](std::string_view bytes) {
        try {
            hash.update(bytes);
        } catch (const std::exception&) {
            return false;
        }
        return file.write(bytes);
    };
    HttpResponse response;
    try {
        response = session_->send(request);
    } catch (const HttpTransportError&) {
        return std::nullopt;
    }
    if (response.status != 200) return std::nullopt;
    const std::string bytesHash = hash.hex();
    // The record names these bytes as the Host PC's, on disk, before they replace the file: should
    // a power cut take the commit that records the file back, they are still known as no edit.
    try {
        repo_.noteHostBytes(attachment.id, bytesHash);
        repo_.db()->flushCommits();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!file.commit()) return std::nullopt;
    // And the file's record is on disk before a pull can name newer bytes as the Host PC's.
    try {
        repo_.setAttachmentLocalCache(attachment.id, target->string(), bytesHash);
        repo_.db()->flushCommits();
    } catch (const std::exception&) {
    }
    return target;
}

std::optional<fs::path> QuilletSyncClient::ensureLatestAttachment(const Attachment& appCopy) {
    Attachment attachment = appCopy;
    try {
        if (auto stored = repo_.getAttachment(appCopy.id)) attachment = *stored;
    } catch (const std::exception&) {
    }

    const bool exists = isRegularFile(attachment.localCachePath);
    const std::optional<fs::path> local =
        exists ? std::optional<fs::path>(attachment.localCachePath) : std::nullopt;
    // Local changes not uploaded yet are the freshest version there is.
    if (exists && attachment.dirtyLocal) return local;

    // Bytes other than those last synced, with no edit recorded: the commit that recorded it was lost
    // (a crash, a recovery). They are this device's edit, kept and marked, never downloaded over;
    // unless the Host PC holds them.
    std::optional<std::string> localHash;
    std::int64_t localSize = 0;
    if (local)
        if (const std::optional<std::string> bytes = readFileBytes(*local)) {
            localHash = wire::sha256Hex(*bytes);
            localSize = static_cast<std::int64_t>(bytes->size());
        }
    // Bytes the Host PC holds are no edit: those a conflict copy keeps, left here while the Host
    // PC's version could not come; and the file's own version as the Host PC's record last named
    // it, a download whose record was lost. A record may name bytes that never reached the Host
    // PC, though (an edit's hash goes before its bytes): those count as its own while it cannot
    // be asked, and as this device's edit where it says it holds others.
    QuilletRepository::HostHeldBytes held;
    if (localHash && *localHash != attachment.syncedSha256) {
        try {
            held = repo_.hostHeldBytes(attachment.id, *localHash);
        } catch (const std::exception&) {
        }
    }
    // With no version synced, a cache file came by a download whose record was lost: the version
    // the download noted tells an edit from it. Bytes a download brought are the Host PC's, also
    // where a later pull names newer ones: a cut took the download's record, not its file.
    const bool unrecorded = localHash && (!attachment.syncedSha256.empty() || held.hostNamed) &&
                            *localHash != attachment.syncedSha256 && !held.asTheFile && !held.asCopy &&
                            !held.downloaded;
    const auto keepEdit = [&] {
        try {
            repo_.markAttachmentDirty(attachment.id, localSize, *localHash);
        } catch (const std::exception&) {
            // Marked at the next look; the bytes stay either way.
        }
        return local;
    };
    // A clean local file, else the Host PC's.
    auto localOrDownload = [&] { return unrecorded ? keepEdit() : local ? local : downloadAttachment(attachment); };

    if (serverURL_.empty()) return unrecorded ? keepEdit() : local;
    const std::string url = attachmentURL(attachment.id, "meta");
    if (!isValidHttpURL(url)) return localOrDownload();

    long status = 0;
    json meta;
    try {
        std::tie(status, meta) = requestJSON(*session_, "GET", url, apiKey_, std::nullopt);
    } catch (const HttpTransportError&) {
        return localOrDownload();
    }
    if (status != 200 || !local) return localOrDownload();

    if (!localHash) return local;
    const std::string remote = wire::stringAt(meta, "sha256", "");
    if (!remote.empty() && remote == *localHash) {
        if (unrecorded || held.asTheFile || held.downloaded) {
            try {
                repo_.setAttachmentLocalCache(attachment.id, local->string(), *localHash);
            } catch (const std::exception&) {
            }
        }
        return local;
    }
    if (unrecorded || (held.asTheFile && !held.asCopy && !held.downloaded && !remote.empty())) return keepEdit();
    if (remote.empty()) return local;
    return downloadAttachment(attachment);
}

} // namespace quillet
