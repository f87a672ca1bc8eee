/*
 * Opens links through the desktop once the link rules have turned them into a URL, and answers
 * whether WhatsApp links have a handler from one xdg-mime query that the constructor starts on a
 * pool thread.
 */
#include "platform/desktop_url_opener.h"

#include "platform/url_open_rules.h"

#include <QDesktopServices>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

namespace quillet::app {

namespace {

bool xdgHasWhatsAppHandler() {
    QProcess process;
    process.start(QStringLiteral("xdg-mime"),
                  {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/whatsapp")});
    // Also false, without the wait, when xdg-mime cannot be started.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && !process.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

DesktopUrlOpener::DesktopUrlOpener() : whatsAppHandler_(QtConcurrent::run(xdgHasWhatsAppHandler)) {}

bool DesktopUrlOpener::open(const QString& link) {
    const auto target = desktopUrlFor(link);
    if (!target) return false;
    return QDesktopServices::openUrl(*target);
}

// Waits for the lookup if it is still running; later calls get the stored answer.
bool DesktopUrlOpener::canOpenWhatsApp() { return whatsAppHandler_.result(); }

} // namespace quillet::app
