/*
 * Turns a list of attachments into rows keyed by attachment id, and does nothing when the list
 * equals the one already held.
 */
#include "editor/canvas_attachment_strip_model.h"

#include "store/conversions.h"

namespace quillet::app {

CanvasAttachmentStripModel::CanvasAttachmentStripModel(QObject* parent)
    : RecordListModel({"id", "itemId", "fileName", "mimeType", "sizeBytes", "dirtyLocal", "localCachePath"}, parent) {}

void CanvasAttachmentStripModel::setAttachments(std::vector<Attachment> attachments) {
    if (attachments == attachments_) return;
    attachments_ = std::move(attachments);
    // The rows are built from attachments_, because the argument has been moved from.
    QList<QVariantMap> rows;
    rows.reserve(qsizetype(attachments_.size()));
    for (const Attachment& attachment : attachments_) rows << toVariantMap(attachment);
    updateRows(std::move(rows), QStringLiteral("id"));
}

} // namespace quillet::app
