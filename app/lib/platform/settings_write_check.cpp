#include "platform/settings_write_check.h"

#include "platform/checked_save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariantHash>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::app {

namespace {

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Only the values of `settings`' own file, not of the files it falls back to.
QVariantHash ownValues(QSettings& settings) {
    const bool fallbacks = settings.fallbacksEnabled();
    settings.setFallbacksEnabled(false);
    QVariantHash values;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys)
        values.insert(key, settings.value(key));
    settings.setFallbacksEnabled(fallbacks);
    return values;
}

// Read back from the file, numbers and truth values come as text ("true" holds `true`), and a
// list of one as that one text.
bool sameValue(const QVariant& found, const QVariant& written) {
    if (found == written) return true;
    if (found.typeId() != QMetaType::QString && found.typeId() != QMetaType::QStringList) return false;
    switch (written.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return found.toString() == written.toString();
    case QMetaType::QStringList:
        return found.toStringList() == written.toStringList();
    default:
        return false;
    }
}

// QSettings keeps one copy of a file per process and reads it again only when the file's size or
// time has changed; a write cut short may leave both as Qt noted them. Moved on by two seconds,
// more than any file system's time step, the file is read afresh.
void markChanged(const QString& file) {
    struct stat info {};
    const QByteArray name = QFile::encodeName(file);
    if (::stat(name.constData(), &info) != 0) return;
    timespec times[2]{{0, UTIME_OMIT}, info.st_mtim};
    times[1].tv_sec += 2;
    ::utimensat(AT_FDCWD, name.constData(), times, 0);
}

} // namespace

std::optional<QString> SettingsWriteCheck::sync(QSettings& settings) {
    const QString path = settings.fileName();
    const Previous previous = keep(path);
    // What the write is to hold, for a trial of about its size should it fail.
    const qint64 writing = previous.size + estimatedSize(settings);
    settings.sync();
    if (settings.status() == QSettings::AccessError) {
        // Nothing was put in the file's place; the values wait in `settings` for a later write.
        const bool untouched = stillInPlace(previous);
        drop(previous);
        QString reason = reasonFor(path);
        if (reason.isEmpty()) reason = reasonForNoRoom(path, writing);
        if (reason.isEmpty()) reason = QStringLiteral("write failed");
        return failure(path, reason, untouched);
    }
    // NoError, or a format error for lines Qt could not read and wrote over: either way only the
    // file itself tells whether every byte reached it.
    if (fileHolds(settings)) {
        drop(previous);
        return std::nullopt;
    }
    const std::optional<QString> notPutBack = putBack(path, previous);
    markChanged(previous.file.isEmpty() ? path : previous.file);
    // Read back what the file holds now, so nothing counts as written that is not there.
    settings.sync();
    QString reason = reasonForNoRoom(path, writing);
    if (reason.isEmpty()) reason = QStringLiteral("the write did not reach the disk");
    if (notPutBack) reason += QStringLiteral("; its previous content could not be put back: ") + *notPutBack;
    return failure(path, reason, !notPutBack && !previous.file.isEmpty());
}

QString SettingsWriteCheck::failure(const QString& path, const QString& reason, bool leftAsItWas) {
    QString sentence = QStringLiteral("Could not write %1 (%2)").arg(path, reason);
    if (leftAsItWas) sentence += QStringLiteral("; the file was left as it was");
    return sentence;
}

bool SettingsWriteCheck::stillInPlace(const Previous& previous) {
    if (previous.file.isEmpty()) return false;
    struct stat now {};
    if (::stat(QFile::encodeName(previous.file).constData(), &now) != 0) return false;
    return now.st_ino == previous.inode && now.st_dev == previous.device && now.st_size == previous.size;
}

qint64 SettingsWriteCheck::estimatedSize(QSettings& settings) {
    // Keys and values as text; what Qt adds (escapes, type markers) is what the trial's margin is for.
    qint64 size = 0;
    const QVariantHash values = ownValues(settings);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString text = it.value().toString();
        size += it.key().toUtf8().size() + (text.isEmpty() ? 256 : text.toUtf8().size()) + 2;
    }
    return size;
}

SettingsWriteCheck::Previous SettingsWriteCheck::keep(const QString& path) {
    Previous previous;
    previous.file = QFileInfo(path).canonicalFilePath();
    if (previous.file.isEmpty()) return previous;
    const QByteArray file = QFile::encodeName(previous.file);
    struct stat info {};
    if (::stat(file.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        previous.file.clear();
        return previous;
    }
    previous.size = info.st_size;
    previous.inode = info.st_ino;
    previous.device = info.st_dev;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString link = previous.file + QStringLiteral(".kept-") +
                             QString::number(QRandomGenerator::global()->generate64(), 36);
        if (::link(file.constData(), QFile::encodeName(link).constData()) == 0) {
            previous.link = link;
            return previous;
        }
        if (errno != EEXIST) break;
    }
    QFile bytes(previous.file);
    if (bytes.open(QIODevice::ReadOnly)) previous.bytes = bytes.readAll();
    return previous;
}

std::optional<QString> SettingsWriteCheck::putBack(const QString& path, const Previous& previous) {
    // There was no file: none is better than one cut short.
    if (previous.file.isEmpty()) {
        QFile::remove(path);
        return std::nullopt;
    }
    if (!previous.link.isEmpty()) {
        // The old file itself, blocks and all: a rename needs no space.
        if (::rename(QFile::encodeName(previous.link).constData(),
                     QFile::encodeName(previous.file).constData()) == 0)
            return std::nullopt;
        const QString reason = systemReason();
        drop(previous);
        return reason;
    }
    if (!previous.bytes) return QStringLiteral("its previous content could not be read");
    if (auto error = CheckedSaveFile::write(previous.file, *previous.bytes)) {
        const QString prefix = previous.file + QStringLiteral(": ");
        return error->startsWith(prefix) ? error->mid(prefix.size()) : *error;
    }
    return std::nullopt;
}

void SettingsWriteCheck::drop(const Previous& previous) {
    if (!previous.link.isEmpty()) QFile::remove(previous.link);
}

bool SettingsWriteCheck::fileHolds(QSettings& settings) {
    const QVariantHash written = ownValues(settings);
    markChanged(QFileInfo(settings.fileName()).canonicalFilePath());
    settings.sync();
    const QVariantHash found = ownValues(settings);
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        if (!found.contains(it.key()) || !sameValue(found.value(it.key()), it.value())) return false;
    return true;
}

QString SettingsWriteCheck::reasonForNoRoom(const QString& path, qint64 bytes) {
    // Twice what the write was to hold and a block more: Qt writes the new file beside the old
    // one, and a trial that fits although the write did not would hide the reason.
    const QByteArray trial(2 * bytes + 4096, '\n');
    QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/.quillet-XXXXXX"));
    if (!probe.open()) return probe.errorString();
    if (auto reason = CheckedSaveFile::writeAll(probe, trial)) return *reason;
    if (auto reason = CheckedSaveFile::flushAll(probe)) return *reason;
    if (::fsync(probe.handle()) != 0) return systemReason();
    return {};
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
