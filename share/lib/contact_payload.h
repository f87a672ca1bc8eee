#pragma once

#include <QByteArray>
#include <QString>

namespace quillet::share {

// What one shared item yields: the bytes, their kind ("vcf" or "csv") and a file name that only
// the preview shows; the name is never handed to the app.
struct ContactPayload {
    QByteArray data;
    QString ext;
    QString fileName;

    bool operator==(const ContactPayload&) const = default;
};

} // namespace quillet::share
