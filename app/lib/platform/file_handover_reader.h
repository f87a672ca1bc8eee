#pragma once

#include "platform/handover_reader.h"

#include <quillet/clock.h>

namespace quillet::app {

// The hand-over file `$XDG_RUNTIME_DIR/quillet/handover.json`:
//   {"writtenAt": "2025-01-01T10:00:00.000Z", "items": {"text/vcard": "<base64>", ...}}
// A file older than 300 s, dated more than 60 s ahead, a symlink, owned by someone else, over
// 64 MiB or not of that shape is ignored and deleted.
class FileHandoverReader : public HandoverReader {
public:
    static constexpr double maxAgeSeconds = 300;
    static constexpr double maxAheadSeconds = 60;
    static constexpr qint64 maxBytes = 64LL * 1024 * 1024;

    FileHandoverReader(QString filePath, Clock clock);
    // The path under the runtime folder of this session.
    static QString defaultPath();

    std::optional<Handover> read() override;
    void clear() override;

    const QString& filePath() const { return filePath_; }

private:
    QString filePath_;
    Clock clock_;
};

} // namespace quillet::app
