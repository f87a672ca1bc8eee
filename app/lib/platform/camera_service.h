#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class QVideoSink;

namespace quillet::app {

// The device camera for one photo at a time: a live picture into the screen's video sink while a
// session runs, and the shot as an image. Main thread only.
class CameraService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A camera is there to be opened.
    virtual bool isAvailable() const = 0;
    // Starts a session that draws into `preview` (may be null); an earlier one is stopped first.
    virtual void start(QVideoSink* preview) = 0;
    // Takes one photo of the running session; it arrives through captured() or errorOccurred().
    virtual void capture() = 0;
    // Ends the session; nothing arrives from it afterwards.
    virtual void stop() = 0;

signals:
    void captured(const QImage& image);
    void errorOccurred(const QString& message);
};

} // namespace quillet::app
