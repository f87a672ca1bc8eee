#include "store/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillet::app {

bool PrivateFolder::ensure(const QString& path) { return QDir().mkpath(path) && tighten(path); }

bool PrivateFolder::tighten(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return !info.exists();
    constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
        QFileDevice::WriteUser | QFileDevice::ExeUser;
    if (info.permissions() == ownerOnly) return true;
    return QFile::setPermissions(path, ownerOnly);
}

} // namespace quillet::app
