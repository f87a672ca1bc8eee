// A place server that ignores limit=10 and answers with 14,000 valid results (under the 1 MiB
// reply cap): the reply read into suggestions, and the same reply reaching the editor's location
// picker (offscreen) until its rows are drawn. Each also gives how far the run raised the
// process's peak resident set.
//
//   bench_item_location_picker [--benchmark_filter=...]
#include "app_bench_services.h"
#include "app_bench_window_main.h"
#include "editor/blank_canvas_view_model.h"
#include "editor/canvas_place_and_person_actions.h"
#include "editor/location_picker_sheet_model.h"
#include "platform/fake_place_search.h"
#include "platform/nominatim_place_search.h"
#include "store/app_store.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>
#include <sys/resource.h>

Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;

namespace {

constexpr int resultCount = 14000;
constexpr Instant benchNow = 1738555506.789; // 2025-02-03T04:05:06.789Z

QTemporaryDir* g_home = nullptr;

// Nominatim's jsonv2 entries, short enough that 14,000 stay under the reply cap.
QByteArray placeReply() {
    QByteArray body = "[";
    for (int i = 0; i < resultCount; ++i) {
        const QByteArray n = QByteArray::number(10000 + i);
        if (i > 0) body += ',';
        body += R"({"name":"K)" + n + R"(","display_name":"K)" + n + R"(, B","lat":"-6.2","lon":"106.8"})";
    }
    return body + "]";
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void replyFigures(benchmark::State& state, const QByteArray& reply, double rssBefore) {
    state.counters["reply_kib"] = double(reply.size()) / 1024.0;
    state.counters["peak_rss_growth_mb"] = peakRssMb() - rssBefore;
}

void BM_PlaceReplyRead(benchmark::State& state) {
    const QByteArray reply = placeReply();
    if (reply.size() > NominatimPlaceSearch::maximumReplyBytes) state.SkipWithError("reply over the cap");
    const double rssBefore = peakRssMb();
    qsizetype suggestions = 0;
    for (auto _ : state) {
        const auto parsed = NominatimPlaceSearch::parseSearch(reply);
        suggestions = parsed ? parsed->size() : -1;
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["suggestions"] = double(suggestions);
    replyFigures(state, reply, rssBefore);
}
BENCHMARK(BM_PlaceReplyRead)->Unit(benchmark::kMillisecond);

int completionRows(QQuickItem* item) {
    int rows = item->objectName().startsWith(QLatin1String("completionRow_")) ? 1 : 0;
    for (QQuickItem* child : item->childItems()) rows += completionRows(child);
    return rows;
}

// Each iteration is one keystroke answered by the server: the reply read, the suggestions set,
// the picker's rows made, the window drawn and the rows of the last answer deleted.
void BM_PlaceReplyInPicker(benchmark::State& state) {
    const QByteArray reply = placeReply();
    auto search = std::make_shared<FakePlaceSearch>();
    AppServices services = appBenchServices(Clock::fixed(benchNow, "Asia/Jakarta"));
    services.placeSearch = search;
    AppStore store(services, g_home->filePath(QStringLiteral("Quillet")));
    const Item item = store.repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo,
                                              ItemPriority::normal, "Rapat di ");
    BlankCanvasViewModel canvas(store, item);

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("actions"), QVariant::fromValue(canvas.placeAndPersonActions())}});
    engine.loadData(R"QML(
        import QtQuick
        import Quillet
        import "qrc:/Quillet/qml/editor"
        Window {
            id: root
            required property CanvasPlaceAndPersonActions actions
            width: 430
            height: 600
            visible: true
            LocationPickerSheet { anchors.fill: parent; actions: root.actions }
        }
    )QML");
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    auto* picker = window ? window->findChild<LocationPickerSheetModel*>() : nullptr;
    if (!picker) {
        state.SkipWithError("the picker did not load");
        return;
    }
    window->grabWindow();

    const double rssBefore = peakRssMb();
    bool flip = false;
    int rows = 0;
    for (auto _ : state) {
        picker->setQuery(flip ? QStringLiteral("bogo") : QStringLiteral("bogor"));
        flip = !flip;
        const auto parsed = NominatimPlaceSearch::parseSearch(reply);
        search->answer(parsed.value_or(QList<PlaceSuggestion>{}));
        benchmark::DoNotOptimize(window->grabWindow());
        // The rows of the last answer go as the event loop would take them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.PauseTiming();
        rows = completionRows(window->contentItem());
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    replyFigures(state, reply, rssBefore);
}
BENCHMARK(BM_PlaceReplyInPicker)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    g_home = &home;
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    return runBenchWithWindows(argc, argv, home);
}
