#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quillet::app {

// The SHA-256 of attachment bytes in lower-case hex, as the store records it.
struct FileDigest {
    QString sha256;
    qint64 size = 0;

    // Hashed in chunks, so a large file is never held whole; none when it cannot be read.
    static std::optional<FileDigest> ofFile(const QString& path);
};

} // namespace quillet::app
