#pragma once

#include "platform/camera_service.h"

#include <QColor>

namespace quillet::app {

// Test double: the test says whether there is a camera and when a shot or an error arrives.
class FakeCameraService : public CameraService {
    Q_OBJECT

public:
    using CameraService::CameraService;

    bool isAvailable() const override { return available; }
    void start(QVideoSink*) override {
        ++starts;
        running = true;
    }
    void capture() override { ++captures; }
    void stop() override { running = false; }

    // A small photo of one colour, as a running session would hand it over.
    void deliverShot(QColor color = QColor(0x42, 0x85, 0xF4)) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(color);
        emit captured(image);
    }
    void fail(const QString& message) { emit errorOccurred(message); }

    bool available = true;
    bool running = false;
    int starts = 0;
    int captures = 0;
};

} // namespace quillet::app
