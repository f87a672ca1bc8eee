#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// A person proposed for import, from the address book or from a contact file.
struct AppleContactCandidate {
    Q_GADGET
    QML_VALUE_TYPE(appleContactCandidate)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString phone MEMBER phone)
    Q_PROPERTY(QString rawPhone MEMBER rawPhone)
    Q_PROPERTY(QString org MEMBER org)
    Q_PROPERTY(QString nickname MEMBER nickname)
    Q_PROPERTY(QString appleContactId MEMBER appleContactId)
    Q_PROPERTY(QString displaySubtitle READ displaySubtitle)

public:
    QString id{};
    QString name{};
    QString phone{};    // WhatsApp digit form, or ""
    QString rawPhone{}; // as written in the source, trimmed, or ""
    QString org{};
    QString nickname{};
    QString appleContactId{}; // "" for candidates read from files

    // The second line of a candidate row: organisation and phone joined by " · ".
    QString displaySubtitle() const;

    // A candidate handed through QML: the value itself, or a map of its fields.
    static AppleContactCandidate fromVariant(const QVariant& value);

    friend bool operator==(const AppleContactCandidate&, const AppleContactCandidate&) = default;
};

size_t qHash(const AppleContactCandidate& candidate, size_t seed = 0);

} // namespace quillet::app
