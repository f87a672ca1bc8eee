#include "platform/file_handover_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <quillet/ids.h>
#include <unistd.h>

namespace quillet::app {

namespace {

std::optional<Handover> parse(const QByteArray& bytes, Instant now) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue writtenAt = root.value(QStringLiteral("writtenAt"));
    const QJsonValue items = root.value(QStringLiteral("items"));
    if (!writtenAt.isString() || !items.isObject()) return std::nullopt;
    const auto written = QuilletIDs::parseISOTimestamp(writtenAt.toString().toStdString());
    if (!written) return std::nullopt;
    if (now - *written > FileHandoverReader::maxAgeSeconds) return std::nullopt;
    if (*written - now > FileHandoverReader::maxAheadSeconds) return std::nullopt;
    Handover handover;
    const QJsonObject object = items.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) return std::nullopt;
        auto decoded = QByteArray::fromBase64Encoding(it.value().toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        handover.items.insert(it.key(), *decoded);
    }
    return handover;
}

} // namespace

FileHandoverReader::FileHandoverReader(QString filePath, Clock clock)
    : filePath_(std::move(filePath)), clock_(std::move(clock)) {}

QString FileHandoverReader::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/quillet/handover.json");
}

std::optional<Handover> FileHandoverReader::read() {
    const QFileInfo info(filePath_);
    if (!info.exists() && !info.isSymLink()) return std::nullopt;
    std::optional<Handover> handover;
    if (!info.isSymLink() && info.isFile() && info.ownerId() == ::getuid() && info.size() <= maxBytes) {
        QFile file(filePath_);
        if (file.open(QIODevice::ReadOnly)) handover = parse(file.read(maxBytes + 1), clock_.now());
    }
    if (!handover) clear();
    return handover;
}

void FileHandoverReader::clear() {
    // QFile::remove unlinks a symlink itself, never its target.
    QFile::remove(filePath_);
}

} // namespace quillet::app
