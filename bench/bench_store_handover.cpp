// A hand-over file of 5,000,000 tiny entries of no known type, just under the reader's 64 MiB
// bound, left for the app by another local program: the time one check of the hand-over takes
// (an activation of the window), the peak resident set meanwhile, and whether the file is still
// there to be read again at the next activation (left_after, 1 when it stayed).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <quillet/ids.h>

#include "app_bench_main.h"
#include "app_bench_services.h"
#include "proc_memory.h"
#include "platform/file_handover_reader.h"
#include "store/app_store.h"

namespace {

using namespace quillet;
using namespace quillet::app;

constexpr Instant benchNow = 1797215405; // 2026-12-14T02:30:05Z
constexpr int entries = 5'000'000;

// {"writtenAt":"...","items":{"a000000":"",...}}: 13 bytes an entry, about 62 MiB in all.
QByteArray manyEntries() {
    QByteArray json = "{\"writtenAt\":\"" + QByteArray::fromStdString(QuilletIDs::utcNowISO(benchNow - 5)) +
                      "\",\"items\":{";
    json.reserve(qsizetype(entries) * 13 + 128);
    for (int i = 0; i < entries; ++i) {
        if (i > 0) json += ',';
        json += "\"a" + QByteArray::number(i, 36).rightJustified(6, '0') + "\":\"\"";
    }
    json += "}}";
    return json;
}

void BM_HandoverOfManyEntries(benchmark::State& state) {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
    const QString path = dir.filePath("runtime/quillet/handover.json");
    QDir().mkpath(QFileInfo(path).absolutePath());
    AppServices services = appBenchServices(Clock::fixed(benchNow, "Asia/Jakarta"));
    services.handoverReader = std::make_shared<FileHandoverReader>(path, services.clock);
    AppStore store(std::move(services), dir.filePath("Quillet"));
    const QByteArray json = manyEntries();
    if (json.size() > FileHandoverReader::maxBytes) return state.SkipWithError("the file is over the bound");

    double peakKb = 0;
    bool leftAfter = false;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size())
                return state.SkipWithError("cannot write the hand-over");
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        resetPeakRss();
        state.ResumeTiming();
        store.checkSharedContactsFromExtension();
        state.PauseTiming();
        peakKb = std::max(peakKb, procStatusKb("VmHWM"));
        leftAfter = leftAfter || QFile::exists(path);
        state.ResumeTiming();
    }
    state.counters["file_mb"] = double(json.size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = peakKb / 1024.0;
    state.counters["left_after"] = leftAfter ? 1 : 0;
}

BENCHMARK(BM_HandoverOfManyEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) { return runBenchWithCoreApplication(argc, argv); }
