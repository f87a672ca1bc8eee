#include "bounded_read.h"

namespace quillet::share {

LoadedData readBounded(QFile& file, qint64 limit) {
    constexpr qint64 chunkBytes = 256 * 1024;
    QByteArray bytes;
    for (;;) {
        // One byte past the limit tells an input at the limit from a longer one.
        const QByteArray chunk = file.read(std::min(chunkBytes, limit + 1 - bytes.size()));
        if (chunk.isEmpty()) break;
        bytes += chunk;
        if (bytes.size() > limit) return TooLarge{};
    }
    if (file.error() != QFileDevice::NoError) return std::monostate{};
    return bytes;
}

LoadedData readFileBounded(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::monostate{};
    return readBounded(file, limit);
}

} // namespace quillet::share

namespace quillet::share {

LoadedData readStandardInput(qint64 limit) {
    QFile input;
    if (!input.open(0, QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::monostate{};
    return readBounded(input, limit);
}

} // namespace quillet::share
