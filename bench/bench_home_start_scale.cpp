// Start-up at scale: from a fresh process's first line to the home screen's first frame
// (offscreen, 430 x 900), and the process's peak resident set, on generated files of 10,000 and
// 100,000 items against a bare window of the same size in the same run. Each iteration starts
// this program again in a child of its own (a cold QML engine, as the app starts), which measures
// itself and prints its figures. The QML is compiled into the program ahead of time (qmlcachegen,
// bytecode and compiled bindings), as are Qt's own modules: a fresh process with no QML disk cache
// starts as a new user's first start does.
//
//   bench_home_start_scale                      the benchmarks
//   bench_home_start_scale --child <folder>     one start on the app folder (empty: a bare window;
//                                               ":controls-window": the toolkit's reference window)

#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "app_bench_services.h"
#include "entry/app_entry.h"
#include "entry/store_opening.h"
#include "repository_bench_store.h"
#include "store/app_store.h"
#include "window_first_frame.h"

Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;

namespace {

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The child's folder argument for the reference window of the app's own toolkit: an
// ApplicationWindow of the Controls style with one line of text, what any screen of the app pays
// before its content.
const QString controlsWindow = QStringLiteral(":controls-window");

// One start in this process; prints "first_frame_ms=<ms> peak_rss_mb=<MB>".
int runChild(int argc, char** argv, const QString& folder) {
    QElapsedTimer timer;
    timer.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("QuilletBench"));
    QGuiApplication::setApplicationName(QStringLiteral("QuilletBench"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // As the app starts: the QML compiles while the store's files open on a thread of their own.
    StoreOpening opening;
    QQmlApplicationEngine engine;
    if (folder.isEmpty()) {
        engine.loadData("import QtQuick\nWindow { width: 430; height: 900 }");
    } else if (folder == controlsWindow) {
        engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                        "ApplicationWindow { width: 430; height: 900; Text { text: \"Quillet Today\" } }");
    } else {
        std::unique_ptr<QQmlComponent> compiled;
        opening = StoreOpening::open(appBenchServices(Clock::fixed(bench::benchNow, bench::zoneId)), folder,
                                     [&] { compiled = std::make_unique<QQmlComponent>(&engine, mainQmlUrl()); });
        if (!opening.store) return 4;
        AppStore::attachTo(engine, *opening.store);
        engine.load(mainQmlUrl());
    }
    QQuickWindow* window = loadedWindow(engine);
    if (!window) return 2;
    if (!showUntilFirstFrame(*window, 20000)) return 3;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // What the app does next, once the frame is up, belongs to its peak too: the check of the
    // database's pages among it.
    if (opening.store) opening.store->checkDatabase();
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("first_frame_ms=%.2f peak_rss_mb=%.1f\n", ms, peakRssMb());
    std::fflush(stdout);
    return 0;
}

QString g_program;
QTemporaryDir* g_home = nullptr;

// The app folder of a generated file of `items` items, made once per run.
QString scaleFolder(std::size_t items) {
    static std::map<std::size_t, QString> folders;
    if (const auto found = folders.find(items); found != folders.end()) return found->second;
    const QString folder = g_home->filePath(QStringLiteral("Quillet-%1").arg(items));
    QDir().mkpath(folder);
    {
        bench::Store store(100, QDir(folder).filePath(QStringLiteral("quillet.db")).toStdString());
        store.fill(items);
    }
    folders.emplace(items, folder);
    return folder;
}

struct ChildFigures {
    double firstFrameMs = 0;
    double peakRssMb = 0;
};

std::optional<ChildFigures> startChild(const QString& folder) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_home->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), g_home->filePath(QStringLiteral("data")));
    child.setProcessEnvironment(env);
    child.start(g_program, {QStringLiteral("--child"), folder});
    if (!child.waitForFinished(60000) || child.exitCode() != 0) return std::nullopt;
    ChildFigures figures;
    const QByteArray out = child.readAllStandardOutput();
    if (std::sscanf(out.constData(), "first_frame_ms=%lf peak_rss_mb=%lf", &figures.firstFrameMs,
                    &figures.peakRssMb) != 2)
        return std::nullopt;
    return figures;
}

// The bare window's mean of this run, for the ratios.
double g_bareMs = 0;
// Its fastest start, for ratios that hold on a busy machine.
double g_bareMinMs = 0;

// Arguments: items in the file; 0 the bare window, -1 the Controls window with one line of text.
// A file of 100 items puts a single row on the today list: the screen's own cost, nearly without
// data, against which the large files show what their size adds.
void BM_HomeStartScale(benchmark::State& state) {
    const bool reference = state.range(0) == -1;
    const std::size_t items = reference ? 0 : std::size_t(state.range(0));
    const QString folder = reference ? controlsWindow : items == 0 ? QString() : scaleFolder(items);
    if (items > 0 && !startChild(folder)) return state.SkipWithError("the first start failed"); // migrations
    double totalMs = 0, minMs = 0, peakMb = 0;
    for (auto _ : state) {
        const std::optional<ChildFigures> figures = startChild(folder);
        if (!figures) return state.SkipWithError("the child failed");
        state.SetIterationTime(figures->firstFrameMs / 1000.0);
        totalMs += figures->firstFrameMs;
        minMs = minMs == 0 ? figures->firstFrameMs : std::min(minMs, figures->firstFrameMs);
        peakMb = std::max(peakMb, figures->peakRssMb);
    }
    const double meanMs = totalMs / double(state.iterations());
    if (items == 0 && !reference) {
        g_bareMs = meanMs;
        g_bareMinMs = minMs;
    }
    state.counters["peak_rss_mb"] = peakMb;
    state.counters["min_ms"] = minMs;
    if (g_bareMs > 0) state.counters["x_bare"] = meanMs / g_bareMs;
    if (g_bareMinMs > 0) state.counters["x_bare_min"] = minMs / g_bareMinMs;
}
// The bare window first: the ratios are taken against it.
BENCHMARK(BM_HomeStartScale)
    ->Arg(0)
    ->Arg(-1)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return runChild(childArgc, argv, QString::fromLocal8Bit(argv[2]));
    }
    QTemporaryDir home;
    g_home = &home;
    g_program = QString::fromLocal8Bit(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
