#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// The main of a benchmark that makes QML windows offscreen. Settings and data stay in `home`, a
// throwaway folder, so a run never touches the user's own; the names keep its settings apart too.
inline int runBenchWithWindows(int argc, char** argv, const QTemporaryDir& home) {
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(variable));
        QDir().mkpath(path);
        qputenv(variable, path.toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("QuilletBench"));
    QGuiApplication::setApplicationName(QStringLiteral("QuilletBench"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
