/*
 * Compares and hashes attachments field by field, so that they can serve as keys in hashed
 * containers.
 */
#include "quillet/attachment.h"

#include "value_hash.h"

namespace quillet {

// Two attachments are equal only when the whole record matches, sync state such as dirtyLocal and
// serverSeq included; the same id is not enough.
bool operator==(const Attachment& a, const Attachment& b) {
    return detail::sameText(a.id, b.id) && detail::sameText(a.itemId, b.itemId) &&
           detail::sameText(a.fileName, b.fileName) && detail::sameText(a.relPath, b.relPath) &&
           detail::sameText(a.mimeType, b.mimeType) && a.sizeBytes == b.sizeBytes &&
           detail::sameText(a.sha256, b.sha256) && detail::sameText(a.syncedSha256, b.syncedSha256) &&
           a.dirtyLocal == b.dirtyLocal && detail::sameText(a.minioKey, b.minioKey) &&
           detail::sameText(a.localCachePath, b.localCachePath) &&
           detail::sameText(a.createdAt, b.createdAt) && detail::sameText(a.updatedAt, b.updatedAt) &&
           a.serverSeq == b.serverSeq;
}

} // namespace quillet

// Feeds in the same fields that operator== compares. A field hashed here but not compared there
// could give equal attachments different hashes, which breaks unordered lookups.
std::size_t std::hash<quillet::Attachment>::operator()(const quillet::Attachment& v) const {
    return quillet::detail::ValueHasher()
        .text(v.id)
        .text(v.itemId)
        .text(v.fileName)
        .text(v.relPath)
        .text(v.mimeType)
        .value(v.sizeBytes)
        .text(v.sha256)
        .text(v.syncedSha256)
        .value(v.dirtyLocal)
        .text(v.minioKey)
        .text(v.localCachePath)
        .text(v.createdAt)
        .text(v.updatedAt)
        .value(v.serverSeq)
        .result();
}
