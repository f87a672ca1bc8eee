// One start of the app's single instance, for tests that start many at once. Usage:
//   single_instance_probe <socket> <barrier> <argument>...
// Prints "ready" and waits for a byte from the FIFO <barrier>: one write of a byte for each of
// several probes lets them all loose at the same moment. Then it starts: "handed-off" and exit 0
// when a running instance took the arguments; "listening" when it is the instance, then
// "received <arguments>" for every hand-off, until a line "quit" or the end of its input closes
// it ("closed", exit 0); "failed <why>" and exit 1 otherwise.
#include "entry/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

using quillet::app::SingleInstance;

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// One line of standard input, without its end; none at the end of the input.
std::optional<std::string> readLine() {
    std::string line;
    char c;
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        if (c == '\n') return line;
        line += c;
    }
    return line.empty() ? std::nullopt : std::optional<std::string>(line);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) return 2;
    const int barrier = ::open(QFile::encodeName(args.at(2)).constData(), O_RDONLY);
    if (barrier < 0) return 2;
    say(QStringLiteral("ready"));
    char go;
    if (::read(barrier, &go, 1) != 1) return 2;
    ::close(barrier);

    SingleInstance instance(args.at(1));
    switch (instance.start(args.mid(3))) {
    case SingleInstance::Start::handedOff:
        say(QStringLiteral("handed-off"));
        return 0;
    case SingleInstance::Start::alone:
    case SingleInstance::Start::busy:
        say(QStringLiteral("failed ") + instance.errorString());
        return 1;
    case SingleInstance::Start::listening:
        break;
    }
    say(QStringLiteral("listening"));
    QObject::connect(&instance, &SingleInstance::argumentsReceived, [](const QStringList& received) {
        say(QStringLiteral("received ") + received.join(QLatin1Char(' ')));
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        const std::optional<std::string> line = readLine();
        if (line && *line != "quit") return;
        input.setEnabled(false);
        instance.close();
        say(QStringLiteral("closed"));
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
