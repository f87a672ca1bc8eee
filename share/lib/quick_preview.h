#pragma once

#include <QByteArray>
#include <QString>

namespace quillet::share {

// The name and phone shown for a shared card.
struct ContactPreview {
    QString name;
    QString phone;

    bool operator==(const ContactPreview&) const = default;
};

// The first non-empty FN and TEL values of the text, keys in any case, with group prefixes and
// parameters ignored; values as they stand (no unfolding, no escapes). An empty name becomes
// `fallbackName`; the phone stays empty when there is none.
ContactPreview quickPreview(const QByteArray& bytes, const QString& fallbackName);

} // namespace quillet::share
