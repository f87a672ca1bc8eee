/*
 * Makes folders owner-only, in two ways. One works on a plain path through Qt; the other walks
 * down from a shared base folder by descriptor, so that each step is checked on the very folder
 * the next one starts from.
 */
#include "store/private_folder.h"

#include "platform/file_descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillet::app {

namespace {

bool checkBelow(const QString& base, const QString& relative, uid_t user, bool make) {
    FileDescriptor folder(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0) return false;
    // Mode 01777 passes, since the sticky bit stops others from renaming or removing the user's
    // entries; 0777 is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) return false;
    const QStringList names = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (names.isEmpty()) return false;
    for (const QString& name : names) {
        const QByteArray encoded = QFile::encodeName(name);
        // A name that already exists is no failure here: the open and the owner check below decide
        // whether it will do.
        if (make && ::mkdirat(folder.get(), encoded.constData(), 0700) != 0 && errno != EEXIST) return false;
        // Opened without following a link: the checks below are of the folder itself.
        FileDescriptor next(
            ::openat(folder.get(), encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0 || ::fstat(next.get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != user)
            return false;
        // The mask takes in the setuid, setgid and sticky bits, so 02700 is tightened too. Going
        // by the descriptor changes the folder just checked, whatever its name points to by now.
        if ((info.st_mode & 07777) != 0700 && ::fchmod(next.get(), 0700) != 0) return false;
        folder = std::move(next);
    }
    return true;
}

} // namespace

bool PrivateFolder::ensure(const QString& path) { return QDir().mkpath(path) && tighten(path); }

bool PrivateFolder::tighten(const QString& path) {
    const QFileInfo info(path);
    // True for a path where nothing exists, false for one that holds something other than a
    // folder.
    if (!info.isDir()) return !info.exists();
    constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
        QFileDevice::WriteUser | QFileDevice::ExeUser;
    if (info.permissions() == ownerOnly) return true;
    return QFile::setPermissions(path, ownerOnly);
}

bool PrivateFolder::ensureBelow(const QString& base, const QString& relative, uid_t user) {
    return checkBelow(base, relative, user, true);
}

bool PrivateFolder::ownedBelow(const QString& base, const QString& relative, uid_t user) {
    return checkBelow(base, relative, user, false);
}

} // namespace quillet::app
