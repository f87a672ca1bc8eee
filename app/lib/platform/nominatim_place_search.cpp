#include "platform/nominatim_place_search.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <cmath>

namespace quillet::app {

namespace {

QString userAgent() {
#ifdef QUILLET_VERSION
    return QStringLiteral("Quillet/" QUILLET_VERSION);
#else
    return QStringLiteral("Quillet");
#endif
}

// Nominatim writes coordinates as strings; numbers are accepted too.
std::optional<double> coordinate(const QJsonValue& value) {
    bool ok = false;
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
        ok = true;
    } else if (value.isString()) {
        number = value.toString().trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

QStringList displayParts(const QString& displayName) {
    QStringList parts;
    for (const QString& part : displayName.split(u','))
        if (const QString trimmed = part.trimmed(); !trimmed.isEmpty()) parts << trimmed;
    return parts;
}

// Typed text with every reserved character percent-encoded: QUrlQuery alone leaves "+", "/" and "?"
// as they are, and the server reads a "+" as a blank.
QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

NominatimPlaceSearch::NominatimPlaceSearch(std::shared_ptr<Scheduler> scheduler, std::function<QString()> serverURL,
                                           QObject* parent)
    : QObject(parent), scheduler_(std::move(scheduler)), serverURL_(std::move(serverURL)) {}

NominatimPlaceSearch::~NominatimPlaceSearch() {
    *alive_ = false;
    scheduler_->cancel(debounceTimer_);
    scheduler_->cancel(spacingTimer_);
    // Replies still running must not reach this half-destroyed object.
    for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>()) {
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

void NominatimPlaceSearch::search(const QString& fragment, SuggestionsHandler handler) {
    const quint64 generation = ++searchGeneration_;
    // A search not yet sent is superseded by this one.
    std::erase_if(queue_, [](const Pending& pending) { return pending.isSearch; });
    scheduler_->cancel(debounceTimer_);
    debounceTimer_ = scheduler_->schedule(debounceMs, [this, fragment, handler, generation] {
        debounceTimer_ = 0;
        auto deliver = [this, handler, generation](const QList<PlaceSuggestion>& suggestions) {
            if (generation == searchGeneration_) handler(suggestions);
        };
        enqueue({[this, fragment, deliver] {
                     QUrlQuery query;
                     query.addQueryItem(QStringLiteral("q"), encoded(fragment));
                     query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
                     query.addQueryItem(QStringLiteral("limit"), QStringLiteral("10"));
                     const bool sent = get(QStringLiteral("search"), query, [deliver](std::optional<QByteArray> body) {
                         std::optional<QList<PlaceSuggestion>> suggestions;
                         if (body) suggestions = parseSearch(*body);
                         deliver(suggestions.value_or(QList<PlaceSuggestion>{}));
                     });
                     if (!sent) later([deliver] { deliver({}); });
                     return sent;
                 },
                 true});
    });
}

void NominatimPlaceSearch::reverse(double latitude, double longitude, ReverseHandler handler) {
    enqueue({[this, latitude, longitude, handler] {
                 QUrlQuery query;
                 query.addQueryItem(QStringLiteral("lat"), QString::number(latitude, 'f', 7));
                 query.addQueryItem(QStringLiteral("lon"), QString::number(longitude, 'f', 7));
                 query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
                 const bool sent = get(QStringLiteral("reverse"), query, [handler](std::optional<QByteArray> body) {
                     handler(body ? parseReverse(*body) : std::nullopt);
                 });
                 if (!sent) later([handler] { handler(std::nullopt); });
                 return sent;
             },
             false});
}

void NominatimPlaceSearch::enqueue(Pending pending) {
    queue_.push_back(std::move(pending));
    pump();
}

void NominatimPlaceSearch::pump() {
    while (spacingTimer_ == 0 && !queue_.empty()) {
        Pending next = std::move(queue_.front());
        queue_.pop_front();
        if (next.send()) {
            spacingTimer_ = scheduler_->schedule(minimumSpacingMs, [this] {
                spacingTimer_ = 0;
                pump();
            });
        }
    }
}

bool NominatimPlaceSearch::get(const QString& path, QUrlQuery query,
                               std::function<void(std::optional<QByteArray>)> done) {
    const QString server = serverURL_ ? serverURL_().trimmed() : QString();
    if (server.isEmpty()) return false;
    QUrl url(server);
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    QString base = url.path();
    if (!base.endsWith(u'/')) base += u'/';
    url.setPath(base + path);
    url.setQuery(query.toString(QUrl::FullyEncoded), QUrl::StrictMode);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = network_.get(request);

    const Scheduler::TimerId timeout = scheduler_->schedule(timeoutMs, [reply = QPointer(reply)] {
        if (reply) reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > maximumReplyBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, timeout, done = std::move(done)] {
        scheduler_->cancel(timeout);
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            done(std::nullopt);
            return;
        }
        const QByteArray body = reply->read(maximumReplyBytes + 1);
        if (body.size() > maximumReplyBytes) {
            done(std::nullopt);
            return;
        }
        done(body);
    });
    return true;
}

void NominatimPlaceSearch::later(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

std::optional<QList<PlaceSuggestion>> NominatimPlaceSearch::parseSearch(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<PlaceSuggestion> suggestions;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject place = value.toObject();
        const QString name = place.value(QStringLiteral("name")).toString().trimmed();
        QStringList parts = displayParts(place.value(QStringLiteral("display_name")).toString());
        PlaceSuggestion suggestion;
        if (!name.isEmpty()) {
            suggestion.title = name;
            if (!parts.isEmpty() && parts.front() == name) parts.pop_front();
        } else if (!parts.isEmpty()) {
            suggestion.title = parts.takeFirst();
        } else {
            continue;
        }
        suggestion.subtitle = parts.join(QStringLiteral(", "));
        const auto latitude = coordinate(place.value(QStringLiteral("lat")));
        const auto longitude = coordinate(place.value(QStringLiteral("lon")));
        if (latitude && longitude) {
            suggestion.hasCoordinate = true;
            suggestion.latitude = *latitude;
            suggestion.longitude = *longitude;
        }
        suggestions.push_back(suggestion);
    }
    return suggestions;
}

std::optional<ReversePlace> NominatimPlaceSearch::parseReverse(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject place = document.object();
    // {"error": "Unable to geocode"}: the server answered, but knows no place there.
    ReversePlace result;
    result.name = place.value(QStringLiteral("name")).toString();
    const QJsonObject address = place.value(QStringLiteral("address")).toObject();
    for (const char* key : {"city", "town", "village", "hamlet"}) {
        const QString locality = address.value(QLatin1String(key)).toString();
        if (!locality.trimmed().isEmpty()) {
            result.locality = locality;
            break;
        }
    }
    return result;
}

} // namespace quillet::app
