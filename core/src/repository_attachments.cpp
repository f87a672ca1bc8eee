// Attachment rows and the bookkeeping that tells the sync client what still has to be uploaded.

#include "quillet/repository.h"

#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/text.h"
#include "sql_step_row.h"

#include <nlohmann/json.hpp>

namespace quillet {

// Stores a new file row and queues its outbox record in one transaction, so neither can exist
// without the other. The row starts with an empty synced_sha256, an empty minio_key and
// dirty_local set, which makes listPendingUploadAttachments return it as long as localCachePath is
// not empty.
Attachment QuilletRepository::addAttachment(const std::string& id, const std::string& itemId,
                                            const std::string& fileName,
                                            const std::optional<std::string>& relPath,
                                            const std::string& mimeType, std::int64_t sizeBytes,
                                            const std::string& sha256, const std::string& localCachePath) {
    const std::string now = nowISO();
    // A missing or blank relPath falls back to the file name, so "  " with file name "a.pdf" gives
    // "a.pdf". A path that has other characters is stored as given, with its outer spaces kept.
    const std::string rel =
        (!relPath || text::trimWhitespaceAndNewlines(*relPath).empty()) ? fileName : *relPath;

    db_->inTransaction([&] {
        db_->execute(R"sql(INSERT INTO attachments (
    id, item_id, file_name, rel_path, mime_type, size_bytes,
    sha256, synced_sha256, dirty_local, minio_key, local_cache_path,
    created_at, updated_at
) VALUES (?, ?, ?, ?, ?, ?, ?, '', 1, '', ?, ?, ?))sql",
                     {id, itemId, fileName, rel, mimeType, SQLValue::int_(sizeBytes), sha256, localCachePath,
                      now, now});
        // The local cache path, the synced hash and the dirty flag stay out of the payload: they
        // describe this device's copy, not the shared record.
        const nlohmann::json payload = {
            {"id", id},          {"item_id", itemId},     {"file_name", fileName},
            {"rel_path", rel},   {"mime_type", mimeType}, {"size_bytes", sizeBytes},
            {"sha256", sha256},  {"minio_key", ""},       {"created_at", now},
            {"updated_at", now},
        };
        // A new row has no server sequence yet, so its base is 0.
        enqueueOutbox("attachments", id, payload, 0, now);
    });

    // The result is built by hand from the inserted values, not read back. A column added to the
    // INSERT must be set here too, or the caller sees a different attachment from the one stored.
    Attachment attachment;
    attachment.id = id;
    attachment.itemId = itemId;
    attachment.fileName = fileName;
    attachment.relPath = rel;
    attachment.mimeType = mimeType;
    attachment.sizeBytes = sizeBytes;
    attachment.sha256 = sha256;
    attachment.syncedSha256 = "";
    attachment.dirtyLocal = true;
    attachment.minioKey = "";
    attachment.localCachePath = localCachePath;
    attachment.createdAt = now;
    attachment.updatedAt = now;
    attachment.serverSeq = 0;
    return attachment;
}

std::vector<Attachment> QuilletRepository::listPendingUploadAttachments() {
    // A row needs a local path, since without one there are no bytes here to send. It then
    // qualifies either because it was never uploaded (empty key) or because it changed afterwards
    // (dirty). The id settles the order of rows created at the same instant.
    const auto rows = db_->query(R"sql(SELECT * FROM attachments
WHERE deleted_at IS NULL
  AND local_cache_path != ''
  AND (minio_key = '' OR dirty_local = 1)
ORDER BY created_at ASC, id ASC)sql");
    std::vector<Attachment> attachments;
    attachments.reserve(rows.size());
    for (const auto& row : rows)
        attachments.push_back(mapAttachment(row));
    return attachments;
}

// Ends the upload cycle: both hashes take the uploaded value and the dirty flag falls, so with a
// non-empty minioKey the row leaves the pending list. It queues no outbox row and leaves
// updated_at alone.
void QuilletRepository::markAttachmentUploaded(const std::string& attachmentId, const std::string& minioKey,
                                               const std::string& syncedSha256, std::optional<std::int64_t> sizeBytes) {
    db_->inTransaction([&] {
        // A missing size is bound as NULL, and COALESCE then keeps the stored size.
        db_->execute(
            R"sql(UPDATE attachments SET minio_key = ?, sha256 = ?, synced_sha256 = ?, dirty_local = 0,
    size_bytes = COALESCE(?, size_bytes) WHERE id = ?)sql",
            {minioKey, syncedSha256, syncedSha256, sizeBytes ? SQLValue::int_(*sizeBytes) : SQLValue(), attachmentId});
    });
}

// Records a local edit of the file's bytes. synced_sha256 keeps its old value, so it still names
// the last synced version while sha256 names the edited one. An unknown or deleted id is ignored.
void QuilletRepository::markAttachmentDirty(const std::string& attachmentId, std::int64_t sizeBytes,
                                            const std::string& sha256) {
    const auto row = db_->queryOne(
        R"sql(SELECT server_seq FROM attachments WHERE id = ? AND deleted_at IS NULL)sql", {attachmentId});
    if (!row) return;
    const std::string now = nowISO();
    db_->inTransaction([&] {
        db_->execute(
            R"sql(UPDATE attachments SET size_bytes = ?, sha256 = ?, dirty_local = 1, updated_at = ? WHERE id = ?)sql",
            {SQLValue::int_(sizeBytes), sha256, now, attachmentId});
        // Only the changed fields travel, together with the id.
        const nlohmann::json payload = {
            {"id", attachmentId}, {"size_bytes", sizeBytes}, {"sha256", sha256}, {"updated_at", now}};
        // The sequence read before the edit goes along as the base the change was made on; a NULL
        // counts as 0.
        enqueueOutbox("attachments", attachmentId, payload, row->int_("server_seq").value_or(0), now);
    });
}

// Drops only the flag and leaves the hashes as they are. A row with an empty minio_key therefore
// stays pending even after this call.
void QuilletRepository::clearAttachmentDirty(const std::string& attachmentId) {
    db_->inTransaction([&] {
        db_->execute(R"sql(UPDATE attachments SET dirty_local = 0 WHERE id = ?)sql", {attachmentId});
    });
}

// Sees live rows only, so a deleted attachment looks the same as one that never existed. Callers
// that must tell them apart use getAttachmentIncludingDeleted.
std::optional<Attachment> QuilletRepository::getAttachment(const std::string& attachmentId) {
    const auto row = db_->queryOne(R"sql(SELECT * FROM attachments WHERE id = ? AND deleted_at IS NULL)sql",
                                   {attachmentId});
    if (!row) return std::nullopt;
    return mapAttachment(*row);
}

std::optional<Attachment> QuilletRepository::getAttachmentIncludingDeleted(const std::string& attachmentId) {
    const auto row = db_->queryOne(R"sql(SELECT * FROM attachments WHERE id = ?)sql", {attachmentId});
    if (!row) return std::nullopt;
    return mapAttachment(*row);
}

// Points the row at a local copy and marks it unedited. With a hash, the copy is taken to be that
// version, and both hash columns follow it.
void QuilletRepository::setAttachmentLocalCache(const std::string& attachmentId, const std::string& localPath,
                                                const std::optional<std::string>& syncedSha256) {
    db_->inTransaction([&] {
        if (syncedSha256) {
            db_->execute(
                R"sql(UPDATE attachments SET local_cache_path = ?, sha256 = ?, synced_sha256 = ?, dirty_local = 0 WHERE id = ?)sql",
                {localPath, *syncedSha256, *syncedSha256, attachmentId});
        } else {
            // Without a hash, synced_sha256 is filled only when it is empty: '' with sha256 'abc'
            // becomes 'abc', while an existing 'old' stays 'old'. NULLIF turns the empty string
            // into NULL so that COALESCE can skip it.
            db_->execute(
                R"sql(UPDATE attachments SET local_cache_path = ?, synced_sha256 = COALESCE(NULLIF(synced_sha256, ''), sha256), dirty_local = 0 WHERE id = ?)sql",
                {localPath, attachmentId});
        }
    });
}

void QuilletRepository::deleteAttachment(const std::string& attachmentId) {
    // Deleted rows are found as well, so a second delete writes a newer tombstone and queues it
    // again.
    const auto row =
        db_->queryOne(R"sql(SELECT server_seq FROM attachments WHERE id = ?)sql", {attachmentId});
    if (!row) return;
    const std::string now = nowISO();
    db_->inTransaction([&] {
        // A removed file's edit is never uploaded: it takes the hash and size the Host PC last
        // named, or the two would differ for good when no later record names them again.
        db_->execute(R"sql(UPDATE attachments SET deleted_at = ?, updated_at = ?,
    sha256 = CASE WHEN dirty_local = 1 THEN COALESCE(host_sha256, sha256) ELSE sha256 END,
    size_bytes = CASE WHEN dirty_local = 1 THEN COALESCE(host_size_bytes, size_bytes) ELSE size_bytes END
WHERE id = ?)sql",
                     {now, now, attachmentId});
        // The restored hash and size are not sent; the record carries just the tombstone and its
        // time.
        const nlohmann::json payload = {{"id", attachmentId}, {"deleted_at", now}, {"updated_at", now}};
        enqueueOutbox("attachments", attachmentId, payload, row->int_("server_seq").value_or(0), now);
    });
}

// Tells whether the bytes with this hash are already held, as this file's own version or as
// another live file of the same item. An unknown id matches no row, since the item lookup yields
// NULL, and returns the default result.
QuilletRepository::HostHeldBytes QuilletRepository::hostHeldBytes(const std::string& attachmentId,
                                                                  const std::string& sha256) {
    HostHeldBytes held;
    // Without this return, an empty hash would equal a NULL host_sha256, which the query turns
    // into '', and would count as a match.
    if (sha256.empty()) return held;
    // The file's own row, with the version its record names as the Host PC's and the bytes its last
    // download brought, and the first other file of its item that holds these bytes.
    db_->forEachRow(R"sql(SELECT a.id = ?1 AS itself, a.id, COALESCE(a.host_sha256, '') AS host, a.downloaded_sha256
FROM attachments a
WHERE a.id = ?1
   OR (a.id != ?1 AND a.deleted_at IS NULL AND (a.host_sha256 = ?2 OR a.synced_sha256 = ?2)
       AND a.item_id = (SELECT item_id FROM attachments WHERE id = ?1))
ORDER BY itself DESC, a.id LIMIT 2)sql",
                    {attachmentId, sha256}, [&](const SQLStepRow& row) {
                        // The file's own row has itself = 1 and sorts first, so the LIMIT of 2
                        // leaves room for one copy, the one with the lowest id.
                        if (row.value(0).intValue() != 0) {
                            const std::string host = row.stringOrEmpty(2);
                            held.asTheFile = host == sha256;
                            held.hostNamed = !host.empty();
                            held.downloaded = row.stringOrEmpty(3) == sha256;
                        } else if (!held.asCopy) {
                            held.asCopy = row.stringOrEmpty(1);
                        }
                    });
    return held;
}

// Sets both columns to one hash. A later hostHeldBytes call with that same non-empty hash then
// reports asTheFile, hostNamed and downloaded together.
void QuilletRepository::noteHostBytes(const std::string& attachmentId, const std::string& sha256) {
    db_->inTransaction([&] {
        db_->execute("UPDATE attachments SET host_sha256 = ?2, downloaded_sha256 = ?2 WHERE id = ?1",
                     {attachmentId, sha256});
    });
}

// Gives up the local edit in favour of the hash and size last recorded for the host. Where either
// is NULL, the row keeps its own value. Nothing is queued, as this is not a change to send.
void QuilletRepository::takeHostFileState(const std::string& attachmentId) {
    db_->inTransaction([&] {
        db_->execute(R"sql(UPDATE attachments SET dirty_local = 0, sha256 = COALESCE(host_sha256, sha256),
    size_bytes = COALESCE(host_size_bytes, size_bytes) WHERE id = ?)sql",
                     {attachmentId});
    });
}

// Shared by the readers above, which select all columns, because fields are looked up by column
// name. A NULL number becomes 0, and any non-zero dirty_local reads as true.
Attachment QuilletRepository::mapAttachment(const SQLRow& row) {
    Attachment attachment;
    attachment.id = row.stringOrEmpty("id");
    attachment.itemId = row.stringOrEmpty("item_id");
    attachment.fileName = row.stringOrEmpty("file_name");
    attachment.relPath = row.stringOrEmpty("rel_path");
    attachment.mimeType = row.stringOrEmpty("mime_type");
    attachment.sizeBytes = row.int_("size_bytes").value_or(0);
    attachment.sha256 = row.stringOrEmpty("sha256");
    attachment.syncedSha256 = row.stringOrEmpty("synced_sha256");
    attachment.dirtyLocal = row.int_("dirty_local").value_or(0) != 0;
    attachment.minioKey = row.stringOrEmpty("minio_key");
    attachment.localCachePath = row.stringOrEmpty("local_cache_path");
    attachment.createdAt = row.stringOrEmpty("created_at");
    attachment.updatedAt = row.stringOrEmpty("updated_at");
    attachment.serverSeq = row.int_("server_seq").value_or(0);
    return attachment;
}

} // namespace quillet
