#include "platform/settings_write_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

namespace quillet::app {

std::optional<QString> SettingsWriteCheck::sync(QSettings& settings) {
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        return std::nullopt;
    case QSettings::FormatError:
        return QStringLiteral("Could not write %1 (it is not a settings file)").arg(settings.fileName());
    case QSettings::AccessError:
        break;
    }
    QString reason = reasonFor(settings.fileName());
    if (reason.isEmpty()) reason = QStringLiteral("write failed");
    return QStringLiteral("Could not write %1 (%2)").arg(settings.fileName(), reason);
}

QString SettingsWriteCheck::reasonFor(const QString& path) {
    const QFileInfo file(path);
    if (file.exists()) {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadWrite | QIODevice::Append)) return existing.errorString();
        return {};
    }
    // The nearest folder that is there decides: a file in the way, or one that takes no new entry.
    QFileInfo folder(file.absolutePath());
    while (!folder.exists() && !folder.isRoot() && folder.absoluteFilePath() != folder.absolutePath())
        folder = QFileInfo(folder.absolutePath());
    if (!folder.exists()) return QStringLiteral("%1 does not exist").arg(folder.absoluteFilePath());
    if (!folder.isDir()) return QStringLiteral("%1 is not a folder").arg(folder.absoluteFilePath());
    QTemporaryFile probe(QDir(folder.absoluteFilePath()).filePath(QStringLiteral(".quillet-XXXXXX")));
    if (!probe.open()) return probe.errorString();
    return {};
}

} // namespace quillet::app
