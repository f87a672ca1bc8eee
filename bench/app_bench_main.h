#pragma once

#include <QCoreApplication>
#include <QString>
#include <benchmark/benchmark.h>

// The main of a benchmark that needs Qt's event loop objects but no window; the names keep its
// settings apart from the real app's.
inline int runBenchWithCoreApplication(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillet"));
    QCoreApplication::setApplicationName(QStringLiteral("QuilletBench"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
