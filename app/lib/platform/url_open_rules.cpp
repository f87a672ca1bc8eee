/*
 * Turns link text into the URL to hand to the desktop, or nullopt to refuse it. desktopUrlFor()
 * handles phone links as text first, parses the rest strictly, sends map links through
 * mapsUrlFor() and returns the other accepted schemes unchanged.
 */
#include "platform/url_open_rules.h"

#include <QUrlQuery>

namespace quillet::app {

namespace {

std::optional<QUrl> mapsUrlFor(const QUrl& url) {
    const QUrlQuery query(url);
    const QString ll = query.queryItemValue(QStringLiteral("ll"), QUrl::FullyDecoded).trimmed();
    const QStringList parts = ll.split(',');
    // Both parts must be numbers, or the link falls back to `q`: "ll=-6.2,106.8" gives mlat=-6.2,
    // mlon=106.8 and the fragment map=17/-6.2/106.8, while "ll=-6.2" alone is ignored.
    if (parts.size() == 2) {
        bool latOk = false, lonOk = false;
        const double lat = parts[0].trimmed().toDouble(&latOk);
        const double lon = parts[1].trimmed().toDouble(&lonOk);
        if (latOk && lonOk) {
            QUrl map(QStringLiteral("https://www.openstreetmap.org/"));
            QUrlQuery mapQuery;
            mapQuery.addQueryItem(QStringLiteral("mlat"), QString::number(lat, 'g', 10));
            mapQuery.addQueryItem(QStringLiteral("mlon"), QString::number(lon, 'g', 10));
            map.setQuery(mapQuery);
            map.setFragment(QStringLiteral("map=17/%1/%2").arg(QString::number(lat, 'g', 10),
                                                               QString::number(lon, 'g', 10)));
            return map;
        }
    }
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    if (q.isEmpty()) return std::nullopt;
    QUrl search(QStringLiteral("https://www.openstreetmap.org/search"));
    QUrlQuery searchQuery;
    // Encoded before it is added, since QUrlQuery would take a bare "&" as the start of another
    // item: a search for "a&b" goes out as query=a%26b.
    searchQuery.addQueryItem(QStringLiteral("query"), QString::fromUtf8(QUrl::toPercentEncoding(q)));
    search.setQuery(searchQuery);
    return search;
}

} // namespace

std::optional<QUrl> desktopUrlFor(const QString& link) {
    const QString text = link.trimmed();
    if (text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) {
        // "tel://+62…" puts the number where a host would be; handlers expect "tel:+62…".
        QString number = text.mid(4);
        while (number.startsWith('/')) number.remove(0, 1);
        const QUrl tel(QStringLiteral("tel:") + number, QUrl::StrictMode);
        if (number.isEmpty() || !tel.isValid()) return std::nullopt;
        return tel;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("maps")) return mapsUrlFor(url);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto") || scheme == QLatin1String("whatsapp"))
        return url;
    return std::nullopt;
}

} // namespace quillet::app
