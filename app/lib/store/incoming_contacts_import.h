#pragma once

#include "platform/apple_contact_candidate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// Contacts handed to the app, waiting for the import sheet.
struct IncomingContactsImport {
    Q_GADGET
    QML_VALUE_TYPE(incomingContactsImport)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString sourceTitle MEMBER sourceTitle)
    Q_PROPERTY(QVariantList candidates READ candidateList)

public:
    QString id{};
    QString sourceTitle{};
    QList<AppleContactCandidate> candidates{};
    // Made from the share helper's hand-over, which stays on disk until this import is closed.
    bool fromShareHelper = false;

    QVariantList candidateList() const {
        QVariantList out;
        out.reserve(candidates.size());
        for (const auto& c : candidates) out << QVariant::fromValue(c);
        return out;
    }

    friend bool operator==(const IncomingContactsImport&, const IncomingContactsImport&) = default;
};

} // namespace quillet::app
