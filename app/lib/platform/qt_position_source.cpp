/*
 * Passes position requests to one Qt location source, which source() creates and wires up on first
 * use; access() and requestUpdate() both get it from there. The source's signals come back as this
 * class's own positionUpdated and errorOccurred, with an invalid position reported as a failure.
 */
#include "platform/qt_position_source.h"

#include <QGeoPositionInfoSource>

namespace quillet::app {

QGeoPositionInfoSource* QtPositionSource::source() {
    // Tests made_ rather than source_, so a platform without a source is asked once and later
    // calls go on returning null.
    if (made_) return source_;
    made_ = true;
    source_ = QGeoPositionInfoSource::createDefaultSource(this);
    if (!source_) return nullptr;
    connect(source_, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        if (!info.isValid() || !info.coordinate().isValid()) {
            emit errorOccurred(PositionError::failed);
            return;
        }
        emit positionUpdated(info.coordinate().latitude(), info.coordinate().longitude());
    });
    connect(source_, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        emit errorOccurred(error == QGeoPositionInfoSource::AccessError ? PositionError::accessDenied
                                                                         : PositionError::failed);
    });
    return source_;
}

PositionAccess QtPositionSource::access() {
    QGeoPositionInfoSource* geo = source();
    if (!geo) return PositionAccess::unavailable;
    return geo->error() == QGeoPositionInfoSource::AccessError ? PositionAccess::denied : PositionAccess::available;
}

void QtPositionSource::requestUpdate() {
    QGeoPositionInfoSource* geo = source();
    if (!geo) {
        // Queued, so the error arrives after requestUpdate() has returned, not inside the caller's
        // own call.
        QMetaObject::invokeMethod(
            this, [this] { emit errorOccurred(PositionError::failed); }, Qt::QueuedConnection);
        return;
    }
    geo->requestUpdate(timeoutMs);
}

} // namespace quillet::app
