// A Qt "generic" plugin that the real app loads when QT_QPA_GENERIC_PLUGINS names it: it drives the
// damaged-file window as a user would, for the recovery's restart test. It presses Recover, then
// Use recovered file once the report shows, and once the app's own window is up again it prints
// "home" and sends the process SIGTERM. With QUILLET_DRIVER_LEAVE set it leaves the app instead, right
// after Recover: "quitButton" presses Quit, "SIGTERM" sends that signal. Nothing here is built into
// the app.

#include <QGenericPlugin>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

class RecoveryDriver : public QObject {
public:
    RecoveryDriver() : leave_(qEnvironmentVariable("QUILLET_DRIVER_LEAVE")) {
        connect(&poll_, &QTimer::timeout, this, &RecoveryDriver::step);
        poll_.start(20);
    }

private:
    // The first object called `name` in a shown window.
    QObject* find(const QString& name) const {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (!quick || !quick->isVisible()) continue;
            if (QObject* found = quick->findChild<QObject*>(name)) return found;
            if (QObject* found = quick->contentItem()->findChild<QObject*>(name)) return found;
        }
        return nullptr;
    }

    // Presses the button called `name` once it shows; whether it did.
    bool press(const QString& name) {
        QObject* button = find(name);
        if (!button || !button->property("visible").toBool()) return false;
        std::printf("%s\n", qPrintable(name));
        std::fflush(stdout);
        return QMetaObject::invokeMethod(button, "clicked");
    }

    void step() {
        if (!recovering_) {
            recovering_ = press(QStringLiteral("recoverButton"));
            if (recovering_ && !leave_.isEmpty()) leave();
        } else if (!used_) {
            used_ = press(QStringLiteral("useRecoveredButton"));
        } else if (find(QStringLiteral("homeViewModel"))) {
            poll_.stop();
            std::printf("home\n");
            std::fflush(stdout);
            ::kill(::getpid(), SIGTERM);
        }
    }

    // While the recovery has only begun.
    void leave() {
        poll_.stop();
        if (leave_ != QLatin1String("SIGTERM")) {
            press(leave_);
            return;
        }
        std::printf("SIGTERM\n");
        std::fflush(stdout);
        ::kill(::getpid(), SIGTERM);
    }

    const QString leave_;
    QTimer poll_;
    bool recovering_ = false;
    bool used_ = false;
};

} // namespace

class RecoveryDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "recovery_driver.json")

public:
    QObject* create(const QString& key, const QString&) override {
        return key.compare(QLatin1String("quilletrecoverydriver"), Qt::CaseInsensitive) == 0
                   ? new RecoveryDriver
                   : nullptr;
    }
};

#include "recovery_driver.moc"
