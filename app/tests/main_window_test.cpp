/*
 * Loads the app's main QML file into a fresh engine and checks that it gives exactly one root, a
 * dark window with the app's title, without logging a warning.
 */
#include "app_entry.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilletPlugin)

namespace {

QStringList g_messages;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) g_messages << message;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void loadsWithoutWarnings() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        g_messages.clear();
        auto previous = qInstallMessageHandler(collect);
        {
            // The engine's scope ends before the old handler returns, so warnings from destroying
            // the window count as well.
            QQmlApplicationEngine engine;
            engine.load(quillet::app::mainQmlUrl());
            QCoreApplication::processEvents();
            QCOMPARE(engine.rootObjects().size(), 1);
            auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
            QVERIFY(window);
            QCOMPARE(window->title(), QStringLiteral("Quillet"));
            // Lightness runs from 0 to 255, so the background must lie in the darkest quarter.
            QVERIFY(window->color().lightness() < 64);
        }
        qInstallMessageHandler(previous);
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n')));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
