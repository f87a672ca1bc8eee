#pragma once

#include <QString>

namespace quillet::app {

// One file token to be inserted into the canvas body.
struct InlineFileInsertion {
    QString attachmentId;
    QString fileName;

    friend bool operator==(const InlineFileInsertion&, const InlineFileInsertion&) = default;
};

} // namespace quillet::app
