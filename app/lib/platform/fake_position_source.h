#pragma once

#include "platform/position_source.h"

namespace quillet::app {

// Test double: the test decides what access looks like and when a fix or an error arrives.
class FakePositionSource : public PositionSource {
    Q_OBJECT

public:
    using PositionSource::PositionSource;

    PositionAccess access() override { return accessState; }
    void requestUpdate() override { ++requests; }

    void deliver(double latitude, double longitude) { emit positionUpdated(latitude, longitude); }
    void fail(PositionError error) { emit errorOccurred(error); }

    PositionAccess accessState = PositionAccess::available;
    int requests = 0;
};

} // namespace quillet::app
