#pragma once

#include "platform/position_source.h"

#include <QPointer>

class QGeoPositionInfoSource;

namespace quillet::app {

// Qt Positioning's default source (GeoClue on Linux), made on first use so that starting the app
// never waits for the location service.
class QtPositionSource : public PositionSource {
    Q_OBJECT

public:
    using PositionSource::PositionSource;

    PositionAccess access() override;
    void requestUpdate() override;

private:
    QGeoPositionInfoSource* source();

    QPointer<QGeoPositionInfoSource> source_;
    bool made_ = false;
};

} // namespace quillet::app
