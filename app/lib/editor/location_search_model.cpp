/*
 * Finds places for a picker in two ways and hands back a label with a coordinate string. Typed
 * text goes through updateQuery to the search, whose answers fill the completion list. The current
 * place is a chain: requestCurrentLocation keeps the callback and asks for a fix, positionArrived
 * takes the callback out and starts a reverse lookup, and the end of that lookup clears the status
 * and calls it. The kept callback doubles as the sign that a request is waiting, so both position
 * handlers ignore signals while it is empty.
 */
#include "editor/location_search_model.h"

#include "platform/place_text_limits.h"

#include <QCoreApplication>
#include <algorithm>
#include <QPointer>
#include <QStringList>

namespace quillet::app {

namespace {

const QString locatingText = QStringLiteral("Locating\u2026");
const QString resolvingText = QStringLiteral("Resolving place\u2026");

// Whatever a search hands over, the list holds the suggestions asked for, with readable texts.
QList<PlaceSuggestion> bounded(const QList<PlaceSuggestion>& suggestions) {
    // QList::first needs a count within the list, hence the smaller of the two for short answers.
    QList<PlaceSuggestion> kept = suggestions.first(std::min<qsizetype>(suggestions.size(), maximumPlaceSuggestions));
    for (PlaceSuggestion& suggestion : kept) {
        suggestion.title = cutPlaceText(suggestion.title);
        suggestion.subtitle = cutPlaceText(suggestion.subtitle);
    }
    return kept;
}

} // namespace

LocationSearchModel::LocationSearchModel(std::shared_ptr<PlaceSearch> search, std::shared_ptr<PositionSource> position,
                                         QObject* parent)
    : QObject(parent), search_(std::move(search)), position_(std::move(position)), completions_(this) {
    if (position_) {
        connect(position_.get(), &PositionSource::positionUpdated, this, &LocationSearchModel::positionArrived);
        connect(position_.get(), &PositionSource::errorOccurred, this, &LocationSearchModel::positionFailed);
    }
}

void LocationSearchModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    emit queryChanged();
}

void LocationSearchModel::updateQuery(const QString& text) {
    // Set before anything else, because answers still on their way test it to learn whether
    // suggestions are wanted.
    fragment_ = text.trimmed();
    if (fragment_.isEmpty()) {
        completions_.setCompletions({});
        return;
    }
    if (!search_) return;
    search_->search(fragment_, [self = QPointer(this)](const QList<PlaceSuggestion>& suggestions) {
        // Suggestions arriving after the field was blanked would refill an empty field's list.
        if (self && !self->fragment_.isEmpty()) self->completions_.setCompletions(bounded(suggestions));
    });
}

void LocationSearchModel::resolveCompletion(int row, PlaceCallback onResolved) {
    const QList<PlaceSuggestion>& list = completions_.completions();
    // Returns before the resolving flag is raised, since no queued call would follow to lower it.
    if (row < 0 || row >= list.size() || !onResolved) return;
    // Copied before setResolving emits its signal: a handler that changed the list would leave a
    // reference dangling.
    const PlaceSuggestion suggestion = list[row];
    setResolving(true);
    const QString target =
        suggestion.hasCoordinate ? formatTarget(suggestion.latitude, suggestion.longitude) : QString();
    // Suggestions carry their coordinate; the result still arrives on a later turn, as a lookup would.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = QPointer(this), title = suggestion.title, target, onResolved] {
            // Only the flag depends on the model. The call is queued on the application object, so
            // it runs and delivers the place even if the model has been destroyed.
            if (self) self->setResolving(false);
            onResolved(title, target);
        },
        Qt::QueuedConnection);
}

void LocationSearchModel::requestCurrentLocation(PlaceCallback onResolved) {
    // Kept before the source is asked, so a fix reported from inside requestUpdate still finds it.
    onCurrentLocationPicked_ = std::move(onResolved);
    const PositionAccess access = position_ ? position_->access() : PositionAccess::unavailable;
    switch (access) {
    case PositionAccess::denied:
        // The text stays until the next request changes it; the callback is dropped without being
        // called.
        setGpsStatus(QStringLiteral("Location denied in Settings"));
        onCurrentLocationPicked_ = nullptr;
        return;
    case PositionAccess::unavailable:
        setGpsStatus(QStringLiteral("Location failed"));
        onCurrentLocationPicked_ = nullptr;
        return;
    case PositionAccess::available:
        // The status goes first: if the source failed inside requestUpdate, setting it afterwards
        // would overwrite the failure text.
        setGpsStatus(locatingText);
        position_->requestUpdate();
        return;
    }
}

void LocationSearchModel::positionFailed(PositionError error) {
    // An error with no request waiting belongs to an earlier, finished one.
    if (!onCurrentLocationPicked_) return;
    onCurrentLocationPicked_ = nullptr;
    setGpsStatus(error == PositionError::accessDenied ? QStringLiteral("Location denied")
                                                      : QStringLiteral("Location failed"));
}

void LocationSearchModel::positionArrived(double latitude, double longitude) {
    if (!onCurrentLocationPicked_) return;
    // Taken out before the reverse lookup, so a second fix arriving meanwhile is ignored and the
    // callback is not called twice.
    PlaceCallback callback = std::move(onCurrentLocationPicked_);
    // A moved-from std::function is in an unspecified state, so it is emptied outright for the
    // waiting checks to hold.
    onCurrentLocationPicked_ = nullptr;
    const QString coordinates = formatTarget(latitude, longitude);
    setGpsStatus(resolvingText);
    // Holds the callback and coordinates by value, so it can outlive the model. When no place is
    // found the coordinates still go out, under the fallback label.
    auto finish = [self = QPointer(this), callback, coordinates](const std::optional<ReversePlace>& place) {
        if (self) self->setGpsStatus({});
        callback(placeLabel(place), coordinates);
    };
    if (!search_) {
        // Queued even though the answer is known, so the callback never runs inside the position
        // signal.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [finish] { finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    search_->reverse(latitude, longitude, finish);
}

QString LocationSearchModel::formatTarget(double latitude, double longitude) {
    // QString::number always writes the C locale's digits and point.
    return QString::number(latitude, 'f', 5) + u',' + QString::number(longitude, 'f', 5);
}

QString LocationSearchModel::placeLabel(const std::optional<ReversePlace>& place) {
    QStringList parts;
    if (place) {
        // Duplicates are compared after cutting, as that is the text shown. "Monas" and "Jakarta"
        // give "Monas, Jakarta"; "Bandung" twice gives "Bandung".
        for (const QString& part : {place->name.trimmed(), place->locality.trimmed()})
            if (const QString cut = cutPlaceText(part); !cut.isEmpty() && !parts.contains(cut)) parts << cut;
    }
    return parts.isEmpty() ? QStringLiteral("Current Location") : parts.join(QStringLiteral(", "));
}

void LocationSearchModel::setResolving(bool resolving) {
    if (resolving == isResolving_) return;
    isResolving_ = resolving;
    emit isResolvingChanged();
}

void LocationSearchModel::setGpsStatus(const QString& status) {
    if (status == gpsStatus_) return;
    gpsStatus_ = status;
    emit gpsStatusChanged();
}

} // namespace quillet::app
