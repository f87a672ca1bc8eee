// The item editor's cost per keystroke and per save on a long body: one keystroke in a 100 KB body
// with 500 tokens (reconciliation with the item, the header chips, the strip and the debounce
// restart; no write, since no token changed), and flushSaveNow of a 100 KB body on a database of
// 10,000 items, the store's reload included.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app_bench_main.h"
#include "app_bench_services.h"
#include "editor/blank_canvas_view_model.h"
#include "store/app_store.h"

namespace {

using namespace quillet;
using namespace quillet::app;

constexpr Instant benchNow = 1738555506.789; // 2025-02-03T04:05:06.789Z
constexpr int itemCount = 10000;
constexpr std::size_t bodyBytes = 100 * 1024;
constexpr int tokenCount = 500;

// 100 KB of prose holding 500 tokens of every kind, spread evenly.
std::string longBody(const std::vector<std::string>& goalIds, const std::vector<std::string>& personIds,
                     const std::vector<std::string>& fileIds) {
    const std::string prose = "Rapat anggaran dengan vendor soal laporan bulanan dan jadwal pengiriman. ";
    const std::size_t gap = bodyBytes / tokenCount;
    std::string body;
    body.reserve(bodyBytes + 64);
    for (int t = 0; t < tokenCount; ++t) {
        const std::size_t until = body.size() + gap - 40;
        while (body.size() < until) body += prose.substr(0, std::min(prose.size(), until - body.size()));
        switch (t % 5) {
        case 0: body += " [[tag:penting]] "; break;
        case 1: body += " [[goal:" + goalIds[std::size_t(t) % goalIds.size()] + "|Goal]] "; break;
        case 2: body += " [[person:" + personIds[std::size_t(t) % personIds.size()] + "|Budi]] "; break;
        case 3: body += " [[file:" + fileIds[std::size_t(t) % fileIds.size()] + "|notes.md]] "; break;
        default: body += " [[loc:Kantor|-6.2,106.8]]\n"; break;
        }
    }
    return body;
}

// A store over 10,000 items (20 goals, 200 people) and the edited item with a 100 KB body.
class EditorBench {
public:
    static EditorBench& get() {
        static EditorBench bench;
        return bench;
    }
    AppStore& store() { return *store_; }
    const Item& item() const { return item_; }
    const std::string& body() const { return body_; }

private:
    EditorBench() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("config"));
        store_ = std::make_unique<AppStore>(appBenchServices(Clock::fixed(benchNow, "Asia/Jakarta")),
                                            dir_.filePath("Quillet"));
        QuilletRepository& repo = store_->repo();
        std::vector<std::string> goalIds;
        for (int g = 0; g < 20; ++g) goalIds.push_back(repo.createGoal("Goal " + std::to_string(g), {}, std::nullopt, "").id);
        repo.db()->inTransaction([&] {
            for (int i = 0; i < itemCount; ++i) {
                const std::string title = "Item " + std::to_string(i) + " rapat laporan anggaran vendor";
                repo.createItem(title, title, i % 4 == 0 ? ItemKind::note : ItemKind::task,
                                i % 10 == 1 ? ItemStatus::waiting : ItemStatus::todo, ItemPriority::normal,
                                "Body of " + title, i % 10 == 3 ? std::optional<std::string>("2025-02-03") : std::nullopt,
                                std::nullopt, {goalIds[std::size_t(i % 20)]}, {"Person " + std::to_string(i % 200)});
            }
        });
        std::vector<std::string> personIds;
        for (const Person& person : repo.listPeople()) personIds.push_back(person.id);
        const Item created = repo.createItem("Catatan panjang", "Catatan panjang", ItemKind::note, ItemStatus::todo,
                                             ItemPriority::high);
        std::vector<std::string> fileIds;
        for (int f = 0; f < 10; ++f)
            fileIds.push_back(store_->addAttachment(QString::fromStdString(created.id), QStringLiteral("notes.md"),
                                                    QByteArray("# notes\n"), QStringLiteral("text/markdown"))->id);
        body_ = longBody(goalIds, personIds, fileIds);
        store_->updateItem(created.id, ItemPatch{.bodyMd = body_});
        store_->reloadAll();
        item_ = repo.getItem(created.id).value();
    }

    QTemporaryDir dir_;
    std::unique_ptr<AppStore> store_;
    Item item_;
    std::string body_;
};

// One keystroke at the end of the body; the next iteration takes it back, so every one is a change.
void BM_ReconcileKeystroke100KB500Tokens(benchmark::State& state) {
    EditorBench& bench = EditorBench::get();
    BlankCanvasViewModel vm(bench.store(), bench.item());
    const QString base = QString::fromStdString(bench.body());
    const QString typed = base + QLatin1Char('a');
    bool odd = false;
    for (auto _ : state) {
        vm.setBodyText(odd ? base : typed);
        odd = !odd;
    }
    state.counters["body_kb"] = double(base.toUtf8().size()) / 1024;
}
BENCHMARK(BM_ReconcileKeystroke100KB500Tokens)->Unit(benchmark::kMillisecond);

// The save of a changed 100 KB body: the update, the store's reload of its lists and counts, and
// the debounced sync's restart.
void BM_FlushSaveNow100KBOn10000Items(benchmark::State& state) {
    EditorBench& bench = EditorBench::get();
    BlankCanvasViewModel vm(bench.store(), bench.item());
    const QString base = QString::fromStdString(bench.body());
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vm.setBodyText(base + QString::number(++n));
        state.ResumeTiming();
        vm.flushSaveNow();
    }
}
BENCHMARK(BM_FlushSaveNow100KBOn10000Items)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The two parts of that save timed alone: the repository's write of title and body, and the
// store's reload after it.
void BM_RepositoryUpdate100KB(benchmark::State& state) {
    EditorBench& bench = EditorBench::get();
    int n = 0;
    for (auto _ : state)
        bench.store().repo().updateItem(bench.item().id, ItemPatch{.title = bench.item().title,
                                                                    .bodyMd = bench.body() + std::to_string(++n)});
}
BENCHMARK(BM_RepositoryUpdate100KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StoreReloadOn10000Items(benchmark::State& state) {
    EditorBench& bench = EditorBench::get();
    for (auto _ : state) bench.store().reloadAll();
}
BENCHMARK(BM_StoreReloadOn10000Items)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The reload a save runs: only the saved item and the counts.
void BM_StoreReloadItemOn10000Items(benchmark::State& state) {
    EditorBench& bench = EditorBench::get();
    for (auto _ : state) bench.store().reloadItem(bench.item().id);
}
BENCHMARK(BM_StoreReloadItemOn10000Items)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) { return runBenchWithCoreApplication(argc, argv); }
