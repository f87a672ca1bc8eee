#pragma once

#include "store/lists/record_list_model.h"

#include <vector>
#include <quillet/attachment.h>

namespace quillet::app {

// The attachments of the edited item that the body places nowhere, in stored order, for the strip
// under the body (roles id, itemId, fileName, mimeType, sizeBytes, dirtyLocal, localCachePath).
// Changed row by row, and only when the list changed, so typing leaves the strip alone and a view
// still making a chip never sees a reset.
class CanvasAttachmentStripModel : public RecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the canvas editor's view model")

public:
    explicit CanvasAttachmentStripModel(QObject* parent = nullptr);
    void setAttachments(std::vector<Attachment> attachments);
    const std::vector<Attachment>& attachments() const { return attachments_; }

private:
    std::vector<Attachment> attachments_;
};

} // namespace quillet::app
