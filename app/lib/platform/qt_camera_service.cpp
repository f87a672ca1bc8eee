/*
 * Builds a fresh capture pipeline on each start and tears it down on stop, passing camera and
 * capture events on as this service's own signals. The three pipeline objects exist together
 * between start and stop, so a null image capture means that the camera is not running. A capture
 * is only requested here; its image arrives later through a signal.
 */
#include "platform/qt_camera_service.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

namespace quillet::app {

QtCameraService::QtCameraService(QObject* parent) : CameraService(parent) {}

QtCameraService::~QtCameraService() { stop(); }

bool QtCameraService::isAvailable() const { return !QMediaDevices::videoInputs().isEmpty(); }

void QtCameraService::start(QVideoSink* preview) {
    // Also makes a second start() a clean restart with the default camera of that moment.
    stop();
    session_ = std::make_unique<QMediaCaptureSession>();
    camera_ = std::make_unique<QCamera>(QMediaDevices::defaultVideoInput());
    imageCapture_ = std::make_unique<QImageCapture>();
    session_->setCamera(camera_.get());
    session_->setImageCapture(imageCapture_.get());
    if (preview) session_->setVideoSink(preview);
    // The handlers are connected before the camera starts, so an error raised by starting it is
    // reported too.
    connect(camera_.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString& message) { emit errorOccurred(message); });
    connect(imageCapture_.get(), &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString& message) { emit errorOccurred(message); });
    connect(imageCapture_.get(), &QImageCapture::imageCaptured, this,
            [this](int, const QImage& image) { emit captured(image); });
    camera_->start();
}

void QtCameraService::capture() {
    if (!imageCapture_) return;
    if (!imageCapture_->isReadyForCapture()) {
        emit errorOccurred(imageCapture_->errorString().isEmpty() ? QStringLiteral("Camera is not ready")
                                                                  : imageCapture_->errorString());
        return;
    }
    imageCapture_->capture();
}

void QtCameraService::stop() {
    if (camera_) {
        // Disconnected first, so that nothing emitted during shutdown is passed on to listeners.
        disconnect(camera_.get(), nullptr, this, nullptr);
        camera_->stop();
    }
    if (imageCapture_) disconnect(imageCapture_.get(), nullptr, this, nullptr);
    // The session goes first because it refers to the other two objects.
    session_.reset();
    imageCapture_.reset();
    camera_.reset();
}

} // namespace quillet::app
