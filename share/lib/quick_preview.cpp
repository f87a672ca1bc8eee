/*
 * Picks a name and a phone out of contact bytes by scanning lines, without parsing the card. Each
 * line is cut at its colon and its key reduced by propertyKey; the scan ends once both values are
 * found.
 */
#include "quick_preview.h"

#include "text_decoding.h"

#include <QList>

namespace quillet::share {

namespace {

// "item1.TEL;TYPE=CELL" gives "TEL": parameters go first, then the group prefix.
QString propertyKey(QStringView beforeColon) {
    const QList<QStringView> pieces = beforeColon.split(u';', Qt::SkipEmptyParts);
    const QString key = pieces.isEmpty() ? QString() : pieces.first().toString().toUpper();
    // After the upper-casing, "item1.tel" is "ITEM1.TEL", and what follows the last dot is "TEL".
    const qsizetype dot = key.lastIndexOf(u'.');
    return dot < 0 ? key : key.mid(dot + 1);
}

} // namespace

ContactPreview quickPreview(const QByteArray& bytes, const QString& fallbackName) {
    QString text = decodeContactText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    ContactPreview preview;
    for (const QStringView rawLine : QStringView(text).split(u'\n')) {
        if (!preview.name.isEmpty() && !preview.phone.isEmpty()) break;
        const QStringView line = rawLine.trimmed();
        // The first colon ends the key, so "TEL;VALUE=uri:tel:123" gives the value "tel:123", with
        // its own colon kept.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) continue;
        const QString key = propertyKey(line.left(colon));
        const QString value = line.mid(colon + 1).trimmed().toString();
        if (value.isEmpty()) continue;
        if (key == QLatin1String("FN") && preview.name.isEmpty()) preview.name = value;
        else if (key == QLatin1String("TEL") && preview.phone.isEmpty()) preview.phone = value;
    }
    if (preview.name.isEmpty()) preview.name = fallbackName;
    return preview;
}

} // namespace quillet::share
