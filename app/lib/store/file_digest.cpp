/*
 * Hashes a file and counts its bytes in the same reads, so digest and size agree.
 */
#include "store/file_digest.h"

#include "store/sha256_hasher.h"

#include <QFile>

namespace quillet::app {

std::optional<FileDigest> FileDigest::ofFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    Sha256Hasher hash;
    qint64 size = 0;
    QByteArray chunk;
    while (!file.atEnd()) {
        chunk = file.read(1 << 20);
        // A failed read is empty too, and without this check would pass for the end.
        if (file.error() != QFileDevice::NoError) return std::nullopt;
        if (chunk.isEmpty()) break;
        hash.addData(chunk);
        size += chunk.size();
    }
    return FileDigest{hash.hexResult(), size};
}

} // namespace quillet::app
