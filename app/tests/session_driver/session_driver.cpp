// A Qt "generic" plugin that the real app loads when QT_QPA_GENERIC_PLUGINS names it: it drives the
// running window as a user would, for the session-end test. It opens the item QUILLET_DRIVER_ITEM
// in the editor, types QUILLET_DRIVER_TEXT at the end of its body and sends the process the signal
// QUILLET_DRIVER_SIGNAL at once, well inside the editor's save delay. Nothing here is built into
// the app.

#include <QGenericPlugin>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

class SessionDriver : public QObject {
public:
    SessionDriver() {
        connect(&poll_, &QTimer::timeout, this, &SessionDriver::step);
        poll_.start(20);
    }

private:
    QQuickWindow* window() const {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isExposed()) return quick;
        return nullptr;
    }

    template <typename T> T* find(QQuickWindow* window, const QString& name) const {
        if (T* found = window->findChild<T*>(name)) return found;
        return window->contentItem()->findChild<T*>(name);
    }

    // The editor's TextEdit, once the editor cover shows the item.
    QQuickItem* bodyTextEdit(QQuickWindow* window) const {
        QObject* cover = find<QObject>(window, QStringLiteral("canvasCover"));
        auto* canvas = cover ? cover->property("contentItemLoaded").value<QQuickItem*>() : nullptr;
        if (!canvas) return nullptr;
        for (QQuickItem* candidate : canvas->findChildren<QQuickItem*>(QStringLiteral("canvasBody"))) {
            if (!candidate->property("textEdit").isValid() || !candidate->isVisible()) continue;
            return candidate->property("textEdit").value<QQuickItem*>();
        }
        return nullptr;
    }

    void step() {
        QQuickWindow* w = window();
        if (!w) return;
        if (!opened_) {
            QObject* home = find<QObject>(w, QStringLiteral("homeViewModel"));
            if (!home) return;
            opened_ = QMetaObject::invokeMethod(home, "openItemId",
                                                Q_ARG(QString, qEnvironmentVariable("QUILLET_DRIVER_ITEM")));
            return;
        }
        QQuickItem* body = bodyTextEdit(w);
        if (!body) return;
        poll_.stop();
        body->forceActiveFocus();
        QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
        // Key by key, as typed (plain ASCII text).
        for (const QChar c : qEnvironmentVariable("QUILLET_DRIVER_TEXT")) QTest::keyClick(w, c.toLatin1());
        std::printf("typed\n");
        std::fflush(stdout);
        ::kill(::getpid(), qEnvironmentVariableIntValue("QUILLET_DRIVER_SIGNAL"));
    }

    QTimer poll_;
    bool opened_ = false;
};

} // namespace

class SessionDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "session_driver.json")

public:
    QObject* create(const QString& key, const QString&) override {
        return key.compare(QLatin1String("quilletsessiondriver"), Qt::CaseInsensitive) == 0 ? new SessionDriver
                                                                                              : nullptr;
    }
};

#include "session_driver.moc"
