/*
 * Looks up places by text or by coordinate over HTTP. Both kinds of lookup become queued closures,
 * and a single pump sends them in order, starting a spacing timer after each one that really went
 * out; text searches first wait out a typing pause. A shared GET routine turns every outcome into
 * either a body or nothing, which the static parsers then convert for the handler. Search replies
 * are parsed as a stream so that reading can end early, while reverse replies are loaded as one
 * document.
 */
#include "platform/nominatim_place_search.h"

#include "platform/place_text_limits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <cmath>
#include <nlohmann/json.hpp>

namespace quillet::app {

namespace {

QString userAgent() {
#ifdef QUILLET_VERSION
    // The macro must expand to a string literal, since it is joined to the text before it at
    // compile time.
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
    // Qt's text conversion accepts "nan" and "inf" as numbers, so a successful conversion alone
    // does not prove a usable coordinate.
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

// Splits an address at its commas and drops blank parts: "Louvre, , Paris" gives "Louvre" and
// "Paris", and an empty address gives an empty list.
QStringList displayParts(const QString& displayName) {
    QStringList parts;
    for (const QString& part : displayName.split(u','))
        if (const QString trimmed = part.trimmed(); !trimmed.isEmpty()) parts << trimmed;
    return parts;
}

// One entry of a search reply: the fields a suggestion is made of, as the reply gave them.
struct PlaceEntry {
    QString name;
    QString displayName;
    QJsonValue lat;
    QJsonValue lon;
};

// The title is the name, or the first address part when there is no name; the remaining parts form
// the subtitle. The name "Louvre" with the address "Louvre, Rue de Rivoli, Paris" gives the title
// "Louvre" and the subtitle "Rue de Rivoli, Paris". An entry with neither name nor address gives
// no suggestion.
std::optional<PlaceSuggestion> suggestionOf(const PlaceEntry& entry) {
    const QString name = cutPlaceText(entry.name.trimmed());
    // Only the start of an address can reach the cut title and subtitle.
    QStringList parts = displayParts(entry.displayName.left(entry.name.size() + 4 * maximumPlaceTextLength));
    PlaceSuggestion suggestion;
    if (!name.isEmpty()) {
        suggestion.title = name;
        // Compared with the uncut name, because a name shortened to 200 units would no longer
        // equal its address part and would show up twice.
        if (!parts.isEmpty() && parts.front() == entry.name.trimmed()) parts.pop_front();
    } else if (!parts.isEmpty()) {
        suggestion.title = cutPlaceText(parts.takeFirst());
    } else {
        return std::nullopt;
    }
    suggestion.subtitle = cutPlaceText(parts.join(QStringLiteral(", ")));
    const auto latitude = coordinate(entry.lat);
    const auto longitude = coordinate(entry.lon);
    // One usable coordinate without the other is ignored; the suggestion is still returned, with
    // hasCoordinate false.
    if (latitude && longitude) {
        suggestion.hasCoordinate = true;
        suggestion.latitude = *latitude;
        suggestion.longitude = *longitude;
    }
    return suggestion;
}

// Reads a search reply as it streams past, keeping only the fields of each top-level entry and
// stopping once enough suggestions are made: a server that ignores the limit costs no more than
// one that keeps it. Anything but a list of values is no reply.
class SearchReplyReader : public nlohmann::json_sax<nlohmann::json> {
public:
    QList<PlaceSuggestion> suggestions;
    bool invalid = false;
    bool enough = false;

    bool null() override { return value([] { return QJsonValue(); }); }
    bool boolean(bool b) override { return value([b] { return QJsonValue(b); }); }
    bool number_integer(number_integer_t n) override { return value([n] { return QJsonValue(double(n)); }); }
    bool number_unsigned(number_unsigned_t n) override { return value([n] { return QJsonValue(double(n)); }); }
    bool number_float(number_float_t n, const string_t&) override {
        return value([n] { return QJsonValue(double(n)); });
    }
    bool string(string_t& text) override {
        return value([&text] { return QJsonValue(QString::fromStdString(text)); });
    }
    bool binary(binary_t&) override { return value([] { return QJsonValue(); }); }
    bool key(string_t& name) override {
        // Depth 1 is inside the outer list and depth 2 inside one of its entries. Keys of nested
        // objects arrive at depth 3 or more and must not replace the entry's current key.
        if (depth_ == 2) key_ = name;
        return true;
    }
    bool start_object(std::size_t) override {
        if (depth_ == 0) return fail();
        // Starts from blank fields, so an entry that lacks "lat" does not inherit the one before
        // it.
        if (depth_ == 1) entry_ = PlaceEntry{};
        ++depth_;
        return true;
    }
    bool end_object() override {
        // Going from 2 to 1 closes a top-level entry; going from 3 to 2 only closes an object
        // nested in it.
        if (--depth_ == 1 && !take()) return false;
        return true;
    }
    bool start_array(std::size_t) override {
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return fail(); }

private:
    // A value read; only the fields of a top-level entry are kept (and only those converted).
    template <typename Make> bool value(Make make) {
        // Takes a function rather than a finished value so that skipped text is never converted to
        // a QString. A value at depth 0 means the reply is a bare scalar, not a list.
        if (depth_ == 0) return fail();
        if (depth_ != 2) return true;
        if (key_ == "name") entry_.name = make().toString();
        else if (key_ == "display_name") entry_.displayName = make().toString();
        else if (key_ == "lat") entry_.lat = make();
        else if (key_ == "lon") entry_.lon = make();
        return true;
    }
    // One entry ended; false stops the reading.
    bool take() {
        if (auto suggestion = suggestionOf(entry_)) suggestions.push_back(*suggestion);
        // Only entries that produced a suggestion count towards the limit of 10, so untitled ones
        // do not use up places.
        enough = suggestions.size() >= maximumPlaceSuggestions;
        return !enough;
    }
    bool fail() {
        invalid = true;
        return false;
    }

    int depth_ = 0;
    std::string key_;
    PlaceEntry entry_;
};

// Typed text with every reserved character percent-encoded: QUrlQuery alone leaves "+", "/" and "?"
// as they are, and the server reads a "+" as a blank.
QString encoded(const QString& text) {
    // The text is encoded as UTF-8 bytes, so "a+b/é" becomes "a%2Bb%2F%C3%A9". The result is plain
    // ASCII, which is why Latin-1 is enough to read it back.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

NominatimPlaceSearch::NominatimPlaceSearch(std::shared_ptr<Scheduler> scheduler, std::function<QString()> serverURL,
                                           QObject* parent)
    : QObject(parent), scheduler_(std::move(scheduler)), serverURL_(std::move(serverURL)) {}

NominatimPlaceSearch::~NominatimPlaceSearch() {
    *alive_ = false;
    // Both timer callbacks capture this object, so neither may fire after it is gone.
    scheduler_->cancel(debounceTimer_);
    scheduler_->cancel(spacingTimer_);
    // Replies still running must not reach this half-destroyed object.
    for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>()) {
        // The order matters: abort() emits finished, which would run the reply's handler if it
        // were still connected.
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

void NominatimPlaceSearch::search(const QString& fragment, SuggestionsHandler handler) {
    // The number is taken when the search is called, not when it is sent. If "par" is already on
    // its way when "paris" is typed, its reply finds 1 where the latest is 2 and is dropped, even
    // while "paris" still waits out its pause.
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
                     query.addQueryItem(QStringLiteral("limit"), QString::number(maximumPlaceSuggestions));
                     const bool sent = get(QStringLiteral("search"), query, [deliver](std::optional<QByteArray> body) {
                         std::optional<QList<PlaceSuggestion>> suggestions;
                         if (body) suggestions = parseSearch(*body);
                         // A failed request and a reply without matches look the same to the
                         // handler: both are an empty list.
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
                 // Fixed notation with 7 decimals keeps the position exact enough: 48.8583701 is
                 // sent in full, where the default format would give 48.8584.
                 query.addQueryItem(QStringLiteral("lat"), QString::number(latitude, 'f', 7));
                 query.addQueryItem(QStringLiteral("lon"), QString::number(longitude, 'f', 7));
                 query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
                 const bool sent = get(QStringLiteral("reverse"), query, [handler](std::optional<QByteArray> body) {
                     handler(body ? parseReverse(*body) : std::nullopt);
                 });
                 // With an idle queue this closure runs inside reverse() itself, so a direct call
                 // would reach the handler before reverse() had returned.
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
    // With two lookups queued at once, the first goes out now and the second 1000 ms later, when
    // the timer clears itself and pumps again. A lookup that sent nothing starts no timer, so the
    // loop moves straight on to the next.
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
    // A server typed without a scheme parses as a relative URL and could not be requested, so it
    // is treated like no server.
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    QString base = url.path();
    // Keeps a path prefix of the server: "/geo" and "/geo/" both lead to "/geo/search", and an
    // empty path leads to "/search".
    if (!base.endsWith(u'/')) base += u'/';
    url.setPath(base + path);
    url.setQuery(query.toString(QUrl::FullyEncoded), QUrl::StrictMode);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = network_.get(request);

    // The guarded pointer turns null once the reply is deleted, so a late timer does nothing.
    // Aborting emits finished, so a time-out reaches `done` through the same handler as other
    // failures.
    const Scheduler::TimerId timeout = scheduler_->schedule(timeoutMs, [reply = QPointer(reply)] {
        if (reply) reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > maximumReplyBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, timeout, done = std::move(done)] {
        scheduler_->cancel(timeout);
        // The reply is still emitting its signal here, so it may only be deleted on a later turn.
        reply->deleteLater();
        // When no HTTP status was received this gives 0, which the range test below rejects.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            done(std::nullopt);
            return;
        }
        // Asking for one byte more than the cap tells a body of exactly 1048576 bytes, which is
        // accepted, from a longer one.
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
    // Being queued on this object, the task is dropped if the object is destroyed before its turn
    // comes.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

std::optional<QList<PlaceSuggestion>> NominatimPlaceSearch::parseSearch(const QByteArray& body) {
    SearchReplyReader reader;
    const bool read = nlohmann::json::sax_parse(body.constBegin(), body.constEnd(), &reader);
    // The parse also returns false when the reader stopped on purpose, so `enough` is tested
    // first. An empty list is a valid reply and gives no suggestions, whereas broken text before
    // the limit is reached discards those already made.
    if (!reader.enough && (!read || reader.invalid)) return std::nullopt;
    return reader.suggestions;
}

std::optional<ReversePlace> NominatimPlaceSearch::parseReverse(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject place = document.object();
    // {"error": "Unable to geocode"}: the server answered, but knows no place there.
    ReversePlace result;
    result.name = cutPlaceText(place.value(QStringLiteral("name")).toString());
    const QJsonObject address = place.value(QStringLiteral("address")).toObject();
    // The first key with text that is not blank wins, in this order: a blank "town" beside the
    // "village" "Giverny" gives "Giverny". Without any of them the locality stays empty.
    for (const char* key : {"city", "town", "village", "hamlet"}) {
        const QString locality = address.value(QLatin1String(key)).toString();
        if (!locality.trimmed().isEmpty()) {
            result.locality = cutPlaceText(locality);
            break;
        }
    }
    return result;
}

} // namespace quillet::app
