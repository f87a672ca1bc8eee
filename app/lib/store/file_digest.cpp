#include "store/file_digest.h"

#include <QCryptographicHash>
#include <QFile>

namespace quillet::app {

std::optional<FileDigest> FileDigest::ofFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    QByteArray chunk;
    while (!file.atEnd()) {
        chunk = file.read(1 << 20);
        if (file.error() != QFileDevice::NoError) return std::nullopt;
        if (chunk.isEmpty()) break;
        hash.addData(chunk);
        size += chunk.size();
    }
    return FileDigest{QString::fromLatin1(hash.result().toHex()), size};
}

} // namespace quillet::app
