#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quillet::app {

// Whole-file reads of files handed to the app from outside, with an upper bound, so a huge file
// cannot exhaust memory.
class BoundedFileReader {
public:
    BoundedFileReader() = delete;

    // Any file the app takes in whole (attachments, opened files).
    static constexpr qint64 maxFileBytes = 512LL * 1024 * 1024;
    // Contact data: a vCard or CSV file, the share helper's hand-over, a contact URL.
    static constexpr qint64 maxContactBytes = 64LL * 1024 * 1024;

    struct Result {
        std::optional<QByteArray> data;
        QString error; // why there is no data; names the size when the file was too big
    };

    static Result read(const QString& path, qint64 maxBytes);
    // Opens `file` for reading when it is a regular file no bigger than `maxBytes`; the reason
    // when it was not opened. Pipes, devices, sockets and folders are refused without waiting on
    // them (a FIFO would block the open, /dev/zero would never end). The size can still grow:
    // readers bound what they read as well.
    static std::optional<QString> open(QFile& file, qint64 maxBytes);
    // The reason a file of `size` bytes is refused.
    static QString tooBigMessage(const QString& path, qint64 size, qint64 maxBytes);
};

} // namespace quillet::app
