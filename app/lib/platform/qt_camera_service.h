#pragma once

#include "platform/camera_service.h"

#include <memory>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;

namespace quillet::app {

// The default video input through Qt Multimedia (GStreamer on Linux): a capture session with the
// camera, the screen's sink as preview and an image capture into memory.
class QtCameraService : public CameraService {
    Q_OBJECT

public:
    explicit QtCameraService(QObject* parent = nullptr);
    ~QtCameraService() override;

    bool isAvailable() const override;
    void start(QVideoSink* preview) override;
    void capture() override;
    void stop() override;

private:
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QImageCapture> imageCapture_;
};

} // namespace quillet::app
