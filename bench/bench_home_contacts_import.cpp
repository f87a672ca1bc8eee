// A vCard file of 100,000 cards opened with the running app: the time from the hand-over to the
// import sheet showing its candidates, the longest the window's thread stood still meanwhile, and
// the process's peak resident set. The reference run parses on the window's thread instead.
//
//   bench_home_contacts_import [--benchmark_filter=...]
#include "app_bench_services.h"
#include "app_bench_window_main.h"
#include "entry/app_entry.h"
#include "store/app_store.h"
#include "store/contacts_parse_queue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <QtQml/qqmlextensionplugin.h>
#include <sys/resource.h>

// Measures a vCard import in two ways: through a live store and QML window, and by calling the
// parser directly. Both benchmarks take their input from writeCards, which keeps the file in the
// directory main publishes through g_home, so a second caller reuses it. The window run attaches
// the store before loading the QML, hands over the file's URL, then lets runUntil pump events
// until the list's count equals the number of cards. Peak memory belongs to the whole process, so
// when both benchmarks run, the later figure includes the earlier one's peak.
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;

namespace {

// Borrowed from a local of main, which must set it before any benchmark runs.
QTemporaryDir* g_home = nullptr;

// About 84 bytes a card, as a phone's export of names and numbers.
QString writeCards(int cards) {
    const QString path = g_home->filePath(QStringLiteral("kontak-%1.vcf").arg(cards));
    if (QFile::exists(path)) return path;
    QByteArray text;
    text.reserve(qsizetype(cards) * 90);
    for (int i = 0; i < cards; ++i) {
        // Starting at 100000 keeps six digits, so cards are equally long and distinct: i = 0 gives
        // "Kontak 100000" with 0812100000.
        const QByteArray n = QByteArray::number(100000 + i);
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kontak " + n + "\r\nTEL;TYPE=CELL:0812" + n + "\r\nEND:VCARD\r\n";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(text);
    return path;
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes; it is a high-water mark and does not fall when memory is
    // freed.
    return double(usage.ru_maxrss) / 1024.0;
}

// Depth-first over visual children, returning the first match, or null when there is none.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

// Runs the event loop until `done`, noting the longest gap between ticks of a 5 ms timer.
template <typename Done> double runUntil(Done done, int limitMs, bool& finished) {
    QElapsedTimer sinceTick;
    sinceTick.start();
    double longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // A blocked thread cannot deliver the tick, so a 120 ms block shows up as a gap of at
        // least 120 ms instead of about 5.
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    tick.start();
    QElapsedTimer limit;
    limit.start();
    finished = false;
    while (!(finished = done()) && limit.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Counts the gap still open at the end, since `done` may turn true before the tick that would
    // have recorded it.
    return std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
}

void BM_OpenContactsFileToSheet(benchmark::State& state) {
    const int cards = int(state.range(0));
    const QString path = writeCards(cards);
    // Declared before the engine so that it is destroyed after the QML attached to it.
    AppStore store(appBenchServices(Clock::system()), g_home->filePath(QStringLiteral("data/Quillet")));
    QQmlApplicationEngine engine;
    AppStore::attachTo(engine, store);
    engine.load(mainQmlUrl());
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        state.SkipWithError("window did not load");
        return;
    }
    window->show();
    double stall = 0;
    for (auto _ : state) {
        // Clearing happens before the timer starts and the signal is connected, so neither records
        // it.
        store.clearIncomingContactsImport();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        double handOverSetMs = 0;
        const auto set = QObject::connect(&store, &AppStore::incomingContactsImportChanged,
                                          [&] { handOverSetMs = double(timer.nsecsElapsed()) / 1e6; });
        store.handleIncomingURL(QUrl::fromLocalFile(path));
        const double handOverMs = double(timer.nsecsElapsed()) / 1e6;
        bool shown = false;
        const double longest = runUntil(
            [&] {
                // Looked up afresh on each pass, because the list may not exist until the sheet is
                // up.
                QQuickItem* list = findItem(window->contentItem(), QStringLiteral("candidateList"));
                return list && list->property("count").toInt() == cards;
            },
            60000, shown);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The lambda refers to locals of this iteration, so the connection must end with them.
        QObject::disconnect(set);
        state.counters["parsed_ms"] = handOverSetMs;
        if (!shown) {
            state.SkipWithError("the sheet did not show every candidate");
            return;
        }
        // runUntil starts its clock only after handleIncomingURL returns, so that call's own
        // blocking time is added here.
        stall = std::max({stall, longest, handOverMs});
    }
    state.counters["cards"] = cards;
    state.counters["longest_stall_ms"] = stall;
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_OpenContactsFileToSheet)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Reference: the same file parsed on the window's thread, as it was before the queue.
void BM_ParseOnTheWindowThread(benchmark::State& state) {
    const int cards = int(state.range(0));
    QFile file(writeCards(cards));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no file");
        return;
    }
    // Read before the loop, so only parsing is timed.
    const QByteArray data = file.readAll();
    for (auto _ : state) {
        const auto candidates = ContactsParseQueue::parseNow(data, QStringLiteral("vcf"));
        if (candidates.size() != cards) state.SkipWithError("cards went missing");
        benchmark::DoNotOptimize(candidates);
    }
    state.counters["cards"] = cards;
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_ParseOnTheWindowThread)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    g_home = &home;
    // Must be set before Qt Quick creates its first window; a value already in the environment
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    return runBenchWithWindows(argc, argv, home);
}
