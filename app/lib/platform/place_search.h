#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace quillet::app {

// One suggestion of the place search, with the coordinate that picking it inserts.
struct PlaceSuggestion {
    QString title;
    QString subtitle;
    bool hasCoordinate = false;
    double latitude = 0;
    double longitude = 0;
};

// What a reverse lookup knows of a coordinate; either part may be empty.
struct ReversePlace {
    QString name;
    QString locality;
};

// Place names for the location picker. Handlers run on the main thread, always on a later turn of
// the event loop.
class PlaceSearch {
public:
    using SuggestionsHandler = std::function<void(const QList<PlaceSuggestion>&)>;
    // Absent: the lookup failed.
    using ReverseHandler = std::function<void(const std::optional<ReversePlace>&)>;

    virtual ~PlaceSearch() = default;
    // Searches for `fragment` after a pause in typing; only the latest fragment's suggestions reach
    // `handler`, and a failure gives an empty list.
    virtual void search(const QString& fragment, SuggestionsHandler handler) = 0;
    // Names the place at a coordinate; `handler` is called exactly once.
    virtual void reverse(double latitude, double longitude, ReverseHandler handler) = 0;
};

} // namespace quillet::app
