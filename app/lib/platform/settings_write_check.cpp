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
        // Said when the file held lines Qt could not read, yet the write went ahead over them.
        if (fileHolds(settings)) return std::nullopt;
        return QStringLiteral("Could not write %1 (it is not a settings file)").arg(settings.fileName());
    case QSettings::AccessError:
        break;
    }
    QString reason = reasonFor(settings.fileName());
    if (reason.isEmpty()) reason = QStringLiteral("write failed");
    return QStringLiteral("Could not write %1 (%2)").arg(settings.fileName(), reason);
}

bool SettingsWriteCheck::fileHolds(const QSettings& settings) {
    // Read from a copy: a QSettings on the same file shares this one's unwritten values.
    QFile file(settings.fileName());
    QTemporaryFile copy;
    if (!file.open(QIODevice::ReadOnly) || !copy.open()) return false;
    copy.write(file.readAll());
    copy.close();
    const QSettings written(copy.fileName(), settings.format());
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys)
        if (written.value(key).toString() != settings.value(key).toString()) return false;
    return true;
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
