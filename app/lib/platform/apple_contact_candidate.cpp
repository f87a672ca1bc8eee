/*
 * Gives a candidate its subtitle line and its hash, and rebuilds one from a value handed over by
 * QML.
 */
#include "platform/apple_contact_candidate.h"

#include <QHashFunctions>
#include <QStringList>
#include <quillet/canvas_formatter.h>

namespace quillet::app {

QString AppleContactCandidate::displaySubtitle() const {
    QStringList parts;
    if (!org.isEmpty()) parts << org;
    // The raw text stands in only when there is no digit form: org "Acme" with just the raw phone
    // "ext. 12" gives "Acme · ext. 12".
    if (!phone.isEmpty())
        parts << QString::fromStdString(QuilletCanvasFormatter::formatPhoneDisplay(phone.toStdString()));
    else if (!rawPhone.isEmpty())
        parts << rawPhone;
    return parts.join(QStringLiteral(" · "));
}

size_t qHash(const AppleContactCandidate& c, size_t seed) {
    // Covers the fields that operator== compares, so equal candidates hash alike under the same
    // seed.
    return qHashMulti(seed, c.id, c.name, c.phone, c.rawPhone, c.org, c.nickname, c.appleContactId);
}

AppleContactCandidate AppleContactCandidate::fromVariant(const QVariant& value) {
    // The exact type is taken as it is; other values are read as a map, where a missing key leaves
    // its field empty.
    if (value.metaType() == QMetaType::fromType<AppleContactCandidate>()) return value.value<AppleContactCandidate>();
    const QVariantMap map = value.toMap();
    return AppleContactCandidate{.id = map.value(QStringLiteral("id")).toString(),
                                 .name = map.value(QStringLiteral("name")).toString(),
                                 .phone = map.value(QStringLiteral("phone")).toString(),
                                 .rawPhone = map.value(QStringLiteral("rawPhone")).toString(),
                                 .org = map.value(QStringLiteral("org")).toString(),
                                 .nickname = map.value(QStringLiteral("nickname")).toString(),
                                 .appleContactId = map.value(QStringLiteral("appleContactId")).toString()};
}

} // namespace quillet::app
