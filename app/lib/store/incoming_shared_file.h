#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// A file opened with the app, waiting for the incoming-file sheet. Every hand-over gets a new id,
// so two hand-overs of the same file differ.
struct IncomingSharedFile {
    Q_GADGET
    QML_VALUE_TYPE(incomingSharedFile)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(QString mimeType MEMBER mimeType)
    Q_PROPERTY(qint64 size READ size)

public:
    QString id{};
    QString fileName{}; // already sanitised
    QByteArray data{};
    QString mimeType{}; // never empty

    qint64 size() const { return data.size(); }

    friend bool operator==(const IncomingSharedFile&, const IncomingSharedFile&) = default;
};

} // namespace quillet::app
