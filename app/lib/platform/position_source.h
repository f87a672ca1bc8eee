#pragma once

#include <QObject>

namespace quillet::app {

// Whether a fix can be asked for, as known before asking.
enum class PositionAccess { available, denied, unavailable };
enum class PositionError { accessDenied, failed };

// The device's position, one fix at a time. Signals come on the main thread, on a later turn.
class PositionSource : public QObject {
    Q_OBJECT

public:
    static constexpr int timeoutMs = 15000;

    using QObject::QObject;
    ~PositionSource() override = default;

    virtual PositionAccess access() = 0;
    // Asks for one fix; it ends in positionUpdated or errorOccurred (a time-out is a failure).
    virtual void requestUpdate() = 0;

signals:
    void positionUpdated(double latitude, double longitude);
    void errorOccurred(quillet::app::PositionError error);
};

} // namespace quillet::app
