#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace quillet::share {

// Leaves a payload for the app in its hand-over file:
//   {"writtenAt": "2025-01-01T10:00:00.000Z", "items": {"<type>": "<base64>", ...}}
// with the same bytes under two types: "text/csv" and "text/vcard" for kind "csv",
// "application/x-quillet-vcard" and "text/vcard" for any other. The folder is made 0700 when
// missing and kept so; it must be a real folder of this user. The file is written under a new name
// beside it, 0600, and renamed into place, so the app never reads half of it. No link is followed:
// a link in place of the file is replaced, never written through; a link in place of the folder,
// or a folder of someone else, fails the write.
class HandoverWriter {
public:
    using Now = std::function<QDateTime()>;

    HandoverWriter(QString filePath, Now now);
    // `quillet/handover.json` under the runtime folder of this session, where the app looks.
    static QString defaultPath();

    // False when the file could not be written (no runtime folder, a link or someone else's folder
    // in its place, a full disk ...).
    bool write(const QByteArray& data, const QString& ext) const;

    const QString& filePath() const { return filePath_; }

private:
    QString filePath_;
    Now now_;
};

} // namespace quillet::share
