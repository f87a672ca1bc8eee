// How long the home screen takes from loading to its first frame offscreen, over a store that
// holds 10,000 items of today (run first, so its first iteration pays for the cold QML load as the
// app's start does) and over an empty one.
#include "app_bench_services.h"
#include "app_bench_window_main.h"
#include "entry/app_entry.h"
#include "store/app_store.h"
#include "window_first_frame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;

namespace {

QTemporaryDir* g_home = nullptr;

std::unique_ptr<AppStore> makeStore(int itemCount) {
    AppServices services = appBenchServices(Clock::system());
    const QString folder = g_home->filePath(QStringLiteral("data/Quillet-%1").arg(itemCount));
    auto store = std::make_unique<AppStore>(services, folder);
    if (store->items().empty() && itemCount > 0) {
        QuilletRepository& repo = store->repo();
        for (int i = 0; i < itemCount; ++i) {
            const std::string title = "Item number " + std::to_string(i);
            repo.createItem(title, title, i % 4 == 0 ? ItemKind::note : ItemKind::task, ItemStatus::todo,
                            ItemPriority::normal);
        }
        store->reloadAll();
    }
    return store;
}

// Loads the main window and waits for the first frame it presents.
void BM_HomeFirstFrame(benchmark::State& state) {
    const auto store = makeStore(int(state.range(0)));
    if (store->items().size() != std::size_t(state.range(0))) {
        state.SkipWithError("store not filled");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QQmlApplicationEngine engine;
        AppStore::attachTo(engine, *store);
        engine.load(mainQmlUrl());
        QQuickWindow* window = loadedWindow(engine);
        if (!window) {
            state.SkipWithError("window did not load");
            return;
        }
        if (!showUntilFirstFrame(*window, 10000)) {
            state.SkipWithError("no frame");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        delete window;
    }
}
BENCHMARK(BM_HomeFirstFrame)->Arg(10000)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    g_home = &home;
    return runBenchWithWindows(argc, argv, home);
}
