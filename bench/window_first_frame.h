#pragma once

#include <QEventLoop>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

// The window an engine loaded (its first root object), or null when it did not load.
inline QQuickWindow* loadedWindow(const QQmlApplicationEngine& engine) {
    return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
}

// Shows the window and waits until its first frame is presented; false when none came within
// `timeoutMs`.
inline bool showUntilFirstFrame(QQuickWindow& window, int timeoutMs) {
    bool swapped = false;
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
    return swapped;
}
