// A Qt "generic" plugin that the real app loads when QT_QPA_GENERIC_PLUGINS names it: it drives the
// running window as a user would, for the session-end test. It opens the item QUILLET_DRIVER_ITEM
// in the editor, types QUILLET_DRIVER_TEXT at the end of its body and sends the process the signal
// QUILLET_DRIVER_SIGNAL at once, well inside the editor's save delay.
//
// With QUILLET_DRIVER_THEN set the disks are full first (no file of the process grows, or none past
// QUILLET_DRIVER_LARGEST_FILE bytes: a draft fits, a page of the database does not), and the typing
// is followed by Ctrl+Q. Once the window shows the quit held, it prints "held" and, on the next
// line, what the window says, and then: "quit-again" presses Ctrl+Q once more, "room" makes room and
// does nothing more, "signal" sends QUILLET_DRIVER_SIGNAL. Without it, QUILLET_DRIVER_QUIT=ctrl-q
// quits with Ctrl+Q instead of the signal, and QUILLET_DRIVER_SHOWN=1 waits until the window has
// drawn the editor before typing. Nothing here is built into the app.

#include <QGenericPlugin>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The largest file the process may write: QUILLET_DRIVER_LARGEST_FILE bytes (none at all when
// unset), or what the system allows.
void setFileLimit(bool full) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = full ? rlim_t(qEnvironmentVariableIntValue("QUILLET_DRIVER_LARGEST_FILE")) : limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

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
        if (qEnvironmentVariableIsSet("QUILLET_DRIVER_SHOWN") && !drawn_) {
            if (!waitingForFrame_) {
                waitingForFrame_ = true;
                // Swapped on the render thread, seen here.
                connect(w, &QQuickWindow::frameSwapped, this, [this] { drawn_ = true; }, Qt::QueuedConnection);
                w->update();
            }
            return;
        }
        poll_.stop();
        const QString then = qEnvironmentVariable("QUILLET_DRIVER_THEN");
        if (!then.isEmpty()) setFileLimit(true);
        body->forceActiveFocus();
        QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
        // Key by key, as typed (plain ASCII text).
        for (const QChar c : qEnvironmentVariable("QUILLET_DRIVER_TEXT")) QTest::keyClick(w, c.toLatin1());
        say("typed");
        if (then.isEmpty()) {
            if (qEnvironmentVariable("QUILLET_DRIVER_QUIT") == QLatin1String("ctrl-q"))
                return QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
            return signalSelf();
        }
        QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
        connect(&heldPoll_, &QTimer::timeout, this, [this, then] { afterHeld(then); });
        heldPoll_.start(20);
    }

    // The quit is held when the window shows why.
    void afterHeld(const QString& then) {
        QQuickWindow* w = window();
        QQuickItem* banner = w ? find<QQuickItem>(w, QStringLiteral("heldQuitBanner")) : nullptr;
        if (!banner || !banner->isVisible()) return;
        heldPoll_.stop();
        say("held");
        QQuickItem* why = find<QQuickItem>(w, QStringLiteral("heldQuitText"));
        say(why ? why->property("text").toString().toUtf8().constData() : "<no reason shown>");
        if (then == QLatin1String("quit-again")) {
            QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
        } else if (then == QLatin1String("room")) {
            setFileLimit(false);
        } else {
            signalSelf();
        }
    }

    static void say(const char* line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
    static void signalSelf() { ::kill(::getpid(), qEnvironmentVariableIntValue("QUILLET_DRIVER_SIGNAL")); }

    QTimer poll_;
    QTimer heldPoll_;
    bool opened_ = false;
    bool waitingForFrame_ = false;
    bool drawn_ = false;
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
