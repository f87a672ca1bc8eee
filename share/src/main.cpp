// The share helper: reads the contact data it was started with, shows it on a small card, and on
// confirmation leaves it in the hand-over file that Quillet reads. Exits 0 after a hand-over,
// 1 on Cancel or Close, 2 on a command line it cannot use.
#include "bounded_read.h"
#include "qt_share_scheduler.h"
#include "share_arguments.h"
#include "share_view_controller.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(QuilletSharePlugin)

using namespace quillet::share;

namespace {

// Help and usage errors need no display, so the command line is read before the GUI starts.
ShareArguments parseArguments(int argc, char* argv[]) {
    QCoreApplication probe(argc, argv);
    return ShareArguments::parse(QCoreApplication::arguments(), QDir::currentPath(), ::isatty(STDIN_FILENO) == 1,
                                 [] { return readStandardInput(); });
}

} // namespace

int main(int argc, char* argv[]) {
    const ShareArguments arguments = parseArguments(argc, argv);
    if (arguments.helpRequested) {
        std::fputs(qPrintable(arguments.helpText), stdout);
        return 0;
    }
    if (!arguments.error.isEmpty()) {
        std::fprintf(stderr, "quillet-share: %s\n", qPrintable(arguments.error));
        return 2;
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quillet-share"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quillet"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillet-share"));
    // Closing the window is a Cancel with its own exit code, not a plain quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    ShareServices services{
        .scheduler = std::make_shared<QtShareScheduler>(),
        .runInBackground = ShareServices::detachedThreadRunner(),
        .now = [] { return QDateTime::currentDateTimeUtc(); },
        .handoverPath = HandoverWriter::defaultPath(),
    };
    ShareViewController controller(std::move(services), arguments.providers);
    QObject::connect(&controller, &ShareViewController::requestCompleted, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&controller)}});
    engine.load(QUrl(QStringLiteral("qrc:/QuilletShare/qml/ShareWindow.qml")));
    if (engine.rootObjects().isEmpty()) return 1;

    const int exitCode = QGuiApplication::exec();
    if (controller.state() == ShareViewController::State::Reading) {
        // The reading thread may be blocked on an input that never ends; nothing can wake it, so
        // the process leaves without waiting for it or tearing down what it might still touch.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
