#include "store/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillet::app {

bool PrivateFolder::ensure(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
        QFileDevice::WriteUser | QFileDevice::ExeUser;
    if (QFileInfo(path).permissions() == ownerOnly) return true;
    return QFile::setPermissions(path, ownerOnly);
}

} // namespace quillet::app
