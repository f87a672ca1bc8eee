#include "platform/file_handover_reader.h"

#include "platform/file_descriptor.h"
#include "platform/handover_json.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillet::app {

namespace {

// Up to `limit` bytes of the file, or none when reading fails.
std::optional<QByteArray> readUpTo(int fd, qint64 limit) {
    QByteArray bytes(qsizetype(limit), Qt::Uninitialized);
    qint64 size = 0;
    while (size < limit) {
        const ssize_t n = ::read(fd, bytes.data() + size, std::size_t(limit - size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        size += n;
    }
    bytes.truncate(qsizetype(size));
    return bytes;
}

// The hand-over folder, opened without following a link; -1 when it is missing, a link or not
// this user's. Everything below goes through it.
int openFolder(const QString& filePath) {
    FileDescriptor folder(::open(QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::getuid()) return -1;
    return folder.release();
}

// Whether the folder holds an entry of that name (a link counts as itself).
bool present(int folder, const char* name) {
    struct stat info {};
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The file's hand-over when it is a regular file of this user within the bounds and of the shape.
std::optional<Handover> readHandover(int folder, const char* name, Instant now,
                                     const HandoverJson::Limits& limits) {
    std::optional<QByteArray> bytes;
    const FileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() >= 0 && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::getuid() && info.st_size <= FileHandoverReader::maxBytes)
        // A byte more than its size: a file still being written shows as one that changed.
        bytes = readUpTo(file.get(), info.st_size + 1);
    if (!bytes || bytes->size() > info.st_size) return std::nullopt;
    return HandoverJson::parse(*bytes, now, limits);
}

} // namespace

FileHandoverReader::FileHandoverReader(QString filePath, Clock clock)
    : filePath_(std::move(filePath)), clock_(std::move(clock)) {}

QString FileHandoverReader::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/quillet/handover.json");
}

std::optional<Handover> FileHandoverReader::take() {
    const FileDescriptor folder(openFolder(filePath_));
    if (folder.get() < 0) return std::nullopt;

    if (present(folder.get(), keptName)) {
        // Taken in time once; how old it has grown since does not count.
        constexpr double anyAge = std::numeric_limits<double>::infinity();
        if (auto kept =
                readHandover(folder.get(), keptName, clock_.now(), {anyAge, anyAge, maxNamesAndValues}))
            return kept;
        ::unlinkat(folder.get(), keptName, 0);
    }

    const QByteArray name = QFile::encodeName(QFileInfo(filePath_).fileName());
    // A rename moves a link itself, never its target; a share that lands after it waits at the
    // old name for the next take. A file left under the taken name by a run that ended here is
    // read as a new one.
    ::renameat(folder.get(), name.constData(), folder.get(), takenName);
    if (!present(folder.get(), takenName)) return std::nullopt;
    std::optional<Handover> handover = readHandover(folder.get(), takenName, clock_.now(),
                                                    {maxAgeSeconds, maxAheadSeconds, maxNamesAndValues});
    if (!handover) {
        ::unlinkat(folder.get(), takenName, 0);
        return std::nullopt;
    }
    // Should the move fail, it is offered all the same and settle() removes it where it is.
    ::renameat(folder.get(), takenName, folder.get(), keptName);
    return handover;
}

void FileHandoverReader::settle() {
    const FileDescriptor folder(openFolder(filePath_));
    if (folder.get() < 0) return;
    ::unlinkat(folder.get(), keptName, 0);
    ::unlinkat(folder.get(), takenName, 0);
}

} // namespace quillet::app
