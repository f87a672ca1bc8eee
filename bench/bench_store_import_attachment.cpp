// Importing a picked 100 MB file as an attachment: the chunked copy into the attachments cache,
// its SHA-256 and the record, through AppStore::importAttachment. Reports the peak resident set
// during the import and how far it rose above the resident set before it (counters, in MB), so a
// whole-file read would show. The source file and every copy live in a temporary folder that is
// removed at the end.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "app_bench_services.h"
#include "proc_memory.h"
#include "store/app_store.h"
#include "app_bench_main.h"

namespace {

using namespace quillet;
using namespace quillet::app;

constexpr Instant benchNow = 1797215405; // 2026-12-14T02:30:05Z
constexpr qint64 fileBytes = 100LL * 1000 * 1000;

void BM_ImportAttachment100MB(benchmark::State& state) {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
    AppStore store(appBenchServices(Clock::fixed(benchNow, "Asia/Jakarta")), dir.filePath("Quillet"));
    const Item item = store.repo().createItem("Video", "Video", ItemKind::note, ItemStatus::todo, ItemPriority::normal);

    const QString source = dir.filePath("source.mp4");
    {
        QFile out(source);
        if (!out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the source file");
            return;
        }
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i) block[i] = char((i * 131) ^ (i >> 7));
        for (qint64 written = 0; written < fileBytes; written += block.size())
            out.write(block.constData(), std::min<qint64>(block.size(), fileBytes - written));
    }
    const QUrl url = QUrl::fromLocalFile(source);
    const QString itemId = QString::fromStdString(item.id);

    double peakKb = 0;
    double growthKb = 0;
    for (auto _ : state) {
        const double before = procStatusKb("VmRSS");
        resetPeakRss();
        const auto attachment = store.importAttachment(itemId, url);
        const double peak = procStatusKb("VmHWM");
        if (!attachment) {
            state.SkipWithError("import failed");
            break;
        }
        peakKb = std::max(peakKb, peak);
        growthKb = std::max(growthKb, peak - before);
        state.PauseTiming();
        // Disk is scarce: each copy goes before the next is made.
        QFile::remove(QString::fromStdString(attachment->localCachePath));
        store.repo().deleteAttachment(attachment->id);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileBytes);
    state.counters["peak_rss_mb"] = peakKb / 1024.0;
    state.counters["peak_rise_mb"] = growthKb / 1024.0;
}

BENCHMARK(BM_ImportAttachment100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) { return runBenchWithCoreApplication(argc, argv); }
