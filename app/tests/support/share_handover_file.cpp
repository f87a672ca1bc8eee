/*
 * Writes hand-over files in JSON for tests and works out where the reader keeps one it has taken.
 */
#include "support/share_handover_file.h"

#include "platform/file_handover_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <quillet/ids.h>

namespace quillet::app::testing {

void writeShareHandover(const QString& path, const QStringList& types, const QByteArray& data,
                        Instant writtenAt) {
    QJsonObject items;
    // JSON cannot hold raw bytes, hence the base64. A type listed twice leaves a single entry.
    for (const QString& type : types)
        items.insert(type, QString::fromLatin1(data.toBase64()));
    const QJsonObject root{{"writtenAt", QString::fromStdString(QuilletIDs::utcNowISO(writtenAt))},
                           {"items", items}};
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
    // Setting the mode explicitly keeps it independent of the process's umask.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString keptShareHandoverPath(const QString& path) {
    // Only the folder of `path` counts, so two hand-over paths in one folder share the kept file.
    return QFileInfo(path).absolutePath() + "/" + FileHandoverReader::keptName;
}

} // namespace quillet::app::testing
