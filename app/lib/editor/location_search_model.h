#pragma once

#include "editor/location_completion_list_model.h"
#include "platform/place_search.h"
#include "platform/position_source.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace quillet::app {

// The state behind the location picker: suggestions for the typed text, a chosen suggestion turned
// into (label, target), and the current place from one position fix and a reverse lookup. It stores
// nothing; results leave through callbacks, always on a later turn of the event loop, and a
// callback whose lookup already started is called even when the model is gone.
class LocationSearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the canvas editor")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(quillet::app::LocationCompletionListModel* completions READ completions CONSTANT)
    Q_PROPERTY(bool isResolving READ isResolving NOTIFY isResolvingChanged)
    // Empty: nothing to show.
    Q_PROPERTY(QString gpsStatus READ gpsStatus NOTIFY gpsStatusChanged)

public:
    using PlaceCallback = std::function<void(const QString& label, const QString& target)>;

    LocationSearchModel(std::shared_ptr<PlaceSearch> search, std::shared_ptr<PositionSource> position,
                        QObject* parent = nullptr);

    QString query() const { return query_; }
    void setQuery(const QString& query);
    LocationCompletionListModel* completions() { return &completions_; }
    bool isResolving() const { return isResolving_; }
    QString gpsStatus() const { return gpsStatus_; }

    // Searches for the trimmed text; blanks clear the suggestions and send nothing. Leaves `query`.
    Q_INVOKABLE void updateQuery(const QString& text);
    // Calls `onResolved` once with the suggestion's title and coordinate (empty without one).
    void resolveCompletion(int row, PlaceCallback onResolved);
    // Replaces any request in flight (whose callback is then never called); calls `onResolved` at
    // most once with the place's label and coordinate.
    void requestCurrentLocation(PlaceCallback onResolved);

    // "-6.20000,106.81667": latitude first, five decimals, whatever the locale.
    static QString formatTarget(double latitude, double longitude);
    // Name and locality, trimmed, each once, joined by ", "; "Current Location" when none is left.
    static QString placeLabel(const std::optional<ReversePlace>& place);

signals:
    void queryChanged();
    void isResolvingChanged();
    void gpsStatusChanged();

private:
    void setResolving(bool resolving);
    void setGpsStatus(const QString& status);
    void positionArrived(double latitude, double longitude);
    void positionFailed(PositionError error);

    std::shared_ptr<PlaceSearch> search_;
    std::shared_ptr<PositionSource> position_;
    QString query_;
    // The trimmed text whose suggestions are wanted; empty: none are.
    QString fragment_;
    LocationCompletionListModel completions_;
    bool isResolving_ = false;
    QString gpsStatus_;
    PlaceCallback onCurrentLocationPicked_;
};

} // namespace quillet::app
