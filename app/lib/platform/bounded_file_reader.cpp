#include "platform/bounded_file_reader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::app {

std::optional<QString> BoundedFileReader::open(QFile& file, qint64 maxBytes) {
    const QString path = file.fileName();
    // Non-blocking, so opening a FIFO with no writer returns at once; the type is then read from
    // the descriptor itself, so the path cannot be swapped between the check and the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return path + (S_ISDIR(info.st_mode) ? QStringLiteral(": is a folder") : QStringLiteral(": not a regular file"));
    }
    // Regular files never block; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return path + QStringLiteral(": ") + file.errorString();
    }
    if (info.st_size > maxBytes) {
        file.close();
        return tooBigMessage(path, info.st_size, maxBytes);
    }
    return std::nullopt;
}

BoundedFileReader::Result BoundedFileReader::read(const QString& path, qint64 maxBytes) {
    QFile file(path);
    if (auto error = open(file, maxBytes)) return {std::nullopt, std::move(*error)};
    // Read one byte past the bound: files that report no size (pipes, /proc) are bounded too.
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, path + QStringLiteral(": ") + file.errorString()};
    if (data.size() > maxBytes) return {std::nullopt, tooBigMessage(path, data.size(), maxBytes)};
    return {std::move(data), {}};
}

QString BoundedFileReader::tooBigMessage(const QString& path, qint64 size, qint64 maxBytes) {
    return QStringLiteral("%1: %2 bytes, more than the %3 bytes the app takes in").arg(path).arg(size).arg(maxBytes);
}

} // namespace quillet::app
