#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>
#include <optional>

namespace quillet::app {

// The one way the app writes a file: into a temporary file beside it, put in place only once every
// byte is known to be on disk. QSaveFile alone says a commit succeeded when the last bytes could
// not be written at close (a full disk), and puts the empty file over the good one; this flushes,
// syncs and checks first, and on any failure leaves the target as it was.
class CheckedSaveFile {
public:
    explicit CheckedSaveFile(const QString& path);
    CheckedSaveFile(const CheckedSaveFile&) = delete;
    CheckedSaveFile& operator=(const CheckedSaveFile&) = delete;

    // Opens the temporary file; `permissions`, when given, hold from its first byte on. The reason
    // ("<path>: <system reason>") when it cannot be opened.
    std::optional<QString> open(std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    // Where the content goes between open() and commit().
    QIODevice& device() { return file_; }
    // Puts the written content in place, its new name on disk; the reason when any write, the flush
    // or the sync failed (the temporary file is gone then, the target untouched), or when the
    // folder could not be synced after the rename (the target then holds the new content, maybe
    // not yet on disk).
    std::optional<QString> commit();
    // Drops what was written; the target stays as it was.
    void cancel();

    // open(), one write of `data`, commit().
    static std::optional<QString> write(const QString& path, const QByteArray& data,
                                        std::optional<QFileDevice::Permissions> permissions = std::nullopt);

    // Writes every byte of `data` to `device`; the system's reason when it cannot.
    static std::optional<QString> writeAll(QIODevice& device, const QByteArray& data);
    // Writes out what `file` holds in its buffer; the system's reason when it cannot.
    static std::optional<QString> flushAll(QFileDevice& file);

private:
    QString failure(const QString& reason) const;

    QSaveFile file_;
};

} // namespace quillet::app
