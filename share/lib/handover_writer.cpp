#include "handover_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillet::share {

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
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The hand-over folder, made when missing, opened without following a link; -1 when it is not a
// real folder of this user.
int openPrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return -1;
    Descriptor folder(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return -1;
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0) return -1;
    return folder.release();
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return true;
}

} // namespace

HandoverWriter::HandoverWriter(QString filePath, Now now) : filePath_(std::move(filePath)), now_(std::move(now)) {}

QString HandoverWriter::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/quillet/handover.json");
}

bool HandoverWriter::write(const QByteArray& data, const QString& ext) const {
    const QFileInfo target(filePath_);
    const Descriptor folder(openPrivateFolder(target.absolutePath()));
    if (folder.get() < 0) return false;

    const QString base64 = QString::fromLatin1(data.toBase64());
    QJsonObject items{{QStringLiteral("text/vcard"), base64}};
    items.insert(ext == QLatin1String("csv") ? QStringLiteral("text/csv") : QStringLiteral("application/x-quillet-vcard"),
                 base64);
    const QJsonObject root{
        {QStringLiteral("writtenAt"), now_().toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("items"), items},
    };
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);

    // A name nobody else has in the folder, made by this call alone (O_EXCL).
    QByteArray partName;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        partName = QFile::encodeName(target.fileName()) + ".part-" +
                   QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::openat(folder.get(), partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    Descriptor file(fd);
    // The umask may have taken bits away, never added any; the contact data is for this user only.
    // A file system may report a write it could not keep only at the sync or the close.
    bool written = ::fchmod(file.get(), 0600) == 0 && writeAll(file.get(), json) && ::fsync(file.get()) == 0;
    written = ::close(file.release()) == 0 && written;
    // A rename puts the file in place of whatever is there, a link included, without following it.
    if (written && ::renameat(folder.get(), partName.constData(), folder.get(),
                              QFile::encodeName(target.fileName()).constData()) == 0)
        return true;
    ::unlinkat(folder.get(), partName.constData(), 0);
    return false;
}

} // namespace quillet::share
