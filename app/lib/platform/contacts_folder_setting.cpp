#include "platform/contacts_folder_setting.h"

#include <QDir>
#include <QSettings>

namespace quillet::app {

QString ContactsFolderSetting::defaultFolder() { return QDir::homePath() + QStringLiteral("/.local/share/contacts"); }

QString ContactsFolderSetting::read() {
    const QString stored = QSettings().value(QString::fromLatin1(key)).toString();
    // A blank setting means the default folder, never the working folder an empty path names.
    return stored.trimmed().isEmpty() ? defaultFolder() : stored;
}

} // namespace quillet::app
