#include "platform/file_handover_reader.h"

#include "platform/handover_json.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::app {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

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

} // namespace

FileHandoverReader::FileHandoverReader(QString filePath, Clock clock)
    : filePath_(std::move(filePath)), clock_(std::move(clock)) {}

QString FileHandoverReader::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/quillet/handover.json");
}

std::optional<Handover> FileHandoverReader::take() {
    const QFileInfo path(filePath_);
    // The folder itself is opened without following a link, and everything below goes through it.
    const Descriptor folder(::open(QFile::encodeName(path.absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) return std::nullopt;
    struct stat folderInfo {};
    if (::fstat(folder.get(), &folderInfo) != 0 || folderInfo.st_uid != ::getuid()) return std::nullopt;

    const QByteArray name = QFile::encodeName(path.fileName());
    // A rename moves a link itself, never its target; a share that lands after it waits at the
    // old name for the next take.
    if (::renameat(folder.get(), name.constData(), folder.get(), takenName) != 0) return std::nullopt;

    std::optional<QByteArray> bytes;
    {
        const Descriptor file(::openat(folder.get(), takenName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (file.get() >= 0 && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::getuid() && info.st_size <= maxBytes)
            // A byte more than its size: a file still being written shows as one that changed.
            bytes = readUpTo(file.get(), info.st_size + 1);
        if (bytes && bytes->size() > info.st_size) bytes.reset();
    }
    ::unlinkat(folder.get(), takenName, 0);
    if (!bytes) return std::nullopt;
    return HandoverJson::parse(*bytes, clock_.now(), {maxAgeSeconds, maxAheadSeconds, maxNamesAndValues});
}

} // namespace quillet::app
