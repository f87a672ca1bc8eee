#include "platform/checked_save_file.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "quillet/folder_sync.h"

namespace quillet::app {

CheckedSaveFile::CheckedSaveFile(const QString& path) : file_(path) {}

std::optional<QString> CheckedSaveFile::open(std::optional<QFileDevice::Permissions> permissions) {
    if (!file_.open(QIODevice::WriteOnly)) return failure(file_.errorString());
    if (permissions && !file_.setPermissions(*permissions)) {
        const QString reason = file_.errorString();
        cancel();
        return failure(reason);
    }
    return std::nullopt;
}

std::optional<QString> CheckedSaveFile::commit() {
    if (!file_.isOpen()) return failure(QStringLiteral("not open"));
    // The buffer is written out here, not at close, where its failure would go unseen.
    if (auto reason = flushAll(file_)) {
        cancel();
        return failure(*reason);
    }
    // Some file systems say "no space" only when the data reaches the disk.
    if (::fsync(file_.handle()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        cancel();
        return failure(reason);
    }
    if (!file_.commit()) return failure(file_.errorString());
    // The new name is on disk before anything that names the file (an attachment's record) is: a
    // power cut may keep a later sync of another file and take a rename not synced back.
    if (!syncFolder(QFile::encodeName(QFileInfo(file_.fileName()).absolutePath()).toStdString()))
        return failure(QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
}

void CheckedSaveFile::cancel() {
    if (!file_.isOpen()) return;
    file_.cancelWriting();
    // Removes the temporary file now rather than when this object goes.
    file_.commit();
}

std::optional<QString> CheckedSaveFile::write(const QString& path, const QByteArray& data,
                                              std::optional<QFileDevice::Permissions> permissions) {
    CheckedSaveFile file(path);
    if (auto error = file.open(permissions)) return error;
    if (auto reason = writeAll(file.device(), data)) {
        file.cancel();
        return file.failure(*reason);
    }
    return file.commit();
}

std::optional<QString> CheckedSaveFile::writeAll(QIODevice& device, const QByteArray& data) {
    qint64 written = 0;
    while (written < data.size()) {
        // As for a flush: a write cut short gives no reason, the next one does.
        const qint64 n = device.write(data.constData() + written, data.size() - written);
        if (n <= 0) return device.errorString();
        written += n;
    }
    return std::nullopt;
}

std::optional<QString> CheckedSaveFile::flushAll(QFileDevice& file) {
    if (file.error() != QFileDevice::NoError) return file.errorString();
    qint64 left = file.bytesToWrite();
    while (!file.flush()) {
        // A write cut short (the last free block filled) says no more than "Unknown error"; the
        // next one, of the rest, gets the system's reason.
        const qint64 now = file.bytesToWrite();
        if (now == 0 || now >= left) return file.errorString();
        left = now;
    }
    if (file.bytesToWrite() > 0) return QStringLiteral("not every byte was written");
    return std::nullopt;
}

QString CheckedSaveFile::failure(const QString& reason) const {
    return file_.fileName() + QStringLiteral(": ") + reason;
}

} // namespace quillet::app
