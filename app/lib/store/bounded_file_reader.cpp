/*
 * Reads a whole file into memory under a byte limit, or gives back a message that starts with the
 * path. read() has open() turn away what can be judged beforehand, then checks again the bytes it
 * really got.
 */
#include "store/bounded_file_reader.h"

#include <QFileInfo>

namespace quillet::app {

std::optional<QString> BoundedFileReader::open(QFile& file, qint64 maxBytes) {
    const QString path = file.fileName();
    if (QFileInfo(path).isDir()) return path + QStringLiteral(": is a folder");
    if (!file.open(QIODevice::ReadOnly)) return path + QStringLiteral(": ") + file.errorString();
    // A file of exactly maxBytes passes. One that reports no size passes too and is left to
    // read()'s own check.
    if (file.size() > maxBytes) return tooBigMessage(path, file.size(), maxBytes);
    return std::nullopt;
}

BoundedFileReader::Result BoundedFileReader::read(const QString& path, qint64 maxBytes) {
    QFile file(path);
    if (auto error = open(file, maxBytes)) return {std::nullopt, std::move(*error)};
    // Read one byte past the bound: files that report no size (pipes, /proc) are bounded too.
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, path + QStringLiteral(": ") + file.errorString()};
    // For a file that reported no size the message gives maxBytes + 1, the amount read, not its
    // full length.
    if (data.size() > maxBytes) return {std::nullopt, tooBigMessage(path, data.size(), maxBytes)};
    return {std::move(data), {}};
}

QString BoundedFileReader::tooBigMessage(const QString& path, qint64 size, qint64 maxBytes) {
    return QStringLiteral("%1: %2 bytes, more than the %3 bytes the app takes in").arg(path).arg(size).arg(maxBytes);
}

} // namespace quillet::app
