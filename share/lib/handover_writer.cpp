#include "handover_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace quillet::share {

HandoverWriter::HandoverWriter(QString filePath, Now now) : filePath_(std::move(filePath)), now_(std::move(now)) {}

QString HandoverWriter::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/quillet/handover.json");
}

bool HandoverWriter::write(const QByteArray& data, const QString& ext) const {
    const QFileInfo target(filePath_);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir() &&
        !QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;

    const QString base64 = QString::fromLatin1(data.toBase64());
    QJsonObject items{{QStringLiteral("text/vcard"), base64}};
    items.insert(ext == QLatin1String("csv") ? QStringLiteral("text/csv") : QStringLiteral("application/x-quillet-vcard"),
                 base64);
    const QJsonObject root{
        {QStringLiteral("writtenAt"), now_().toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("items"), items},
    };

    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A new file would get the umask's mode; the contact data is for this user only.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (file.write(json) != json.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace quillet::share
