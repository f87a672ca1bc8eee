#pragma once

#include "platform/handover_reader.h"

#include <quillet/clock.h>

namespace quillet::app {

// The hand-over file `$XDG_RUNTIME_DIR/quillet/handover.json`:
//   {"writtenAt": "2025-01-01T10:00:00.000Z", "items": {"text/vcard": "<base64>", ...}}
// Taking it moves it to a name of the app's own in the same folder first, so a share written
// meanwhile is neither read half nor removed; the very file moved is read. A usable one moves on
// to a second name of the app's own and stays there until settled: every take gives it again,
// also after a restart, however old it has grown by then (it was taken in time), and a share
// written meanwhile waits at the helper's name for its turn. Nothing is read through a link: a
// folder that is a link or not the user's is left alone; a file that is a link, not a regular
// file, owned by someone else, over 64 MiB, with more than 64 names and values or not of that
// shape, and a new one older than 300 s or dated more than 60 s ahead, is removed and ignored.
class FileHandoverReader : public HandoverReader {
public:
    static constexpr double maxAgeSeconds = 300;
    static constexpr double maxAheadSeconds = 60;
    static constexpr qint64 maxBytes = 64LL * 1024 * 1024;
    // The share helper writes 6; a file of many more is someone else's.
    static constexpr int maxNamesAndValues = 64;
    // The name a hand-over is moved to while it is read.
    static constexpr const char* takenName = ".handover-taken.json";
    // The name a usable hand-over waits under until it is settled.
    static constexpr const char* keptName = ".handover-kept.json";

    FileHandoverReader(QString filePath, Clock clock);
    // The path under the runtime folder of this session.
    static QString defaultPath();

    std::optional<Handover> take() override;
    void settle() override;

    const QString& filePath() const { return filePath_; }

private:
    QString filePath_;
    Clock clock_;
};

} // namespace quillet::app
