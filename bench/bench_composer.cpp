// One keystroke in the composer: the parse, the chips and the mention strip, with a user's worth of
// data (20 goals, 200 people, 2,000 device contacts) in a store on a temporary database.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app_bench_main.h"
#include "app_bench_services.h"
#include "home/composer_model.h"
#include "parser_corpus.h"
#include "store/app_store.h"

using namespace quillet;
using namespace quillet::app;
using namespace quillet::bench;

namespace {

struct ComposerBench {
    QTemporaryDir home;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<ComposerModel> composer;

    ComposerBench() {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        store = std::make_unique<AppStore>(
            appBenchServices(Clock::fixed(1741600800, "Asia/Jakarta")), // 2025-03-10
            home.path() + "/Quillet");
        for (const Goal& g : benchGoals()) store->repo().createGoal(g.title, g.keywords, g.paletteIdx, "");
        int n = 0;
        for (const Person& p : benchPeople())
            store->repo().createPerson(p.name, "62812" + std::to_string(1000000 + n++), "", p.aliases, "", "");
        store->reloadAll();
        QList<AppleContactCandidate> contacts;
        for (int i = 0; i < 2000; ++i) {
            const QString phone = i % 10 == 0 ? QString("62812%1").arg(1000000 + i % 200)  // a stored person's
                                              : QString("62857%1").arg(2000000 + i);
            AppleContactCandidate c;
            c.id = QString("dev-%1").arg(i);
            c.name = QString("Kontak %1 Lestari").arg(i);
            c.phone = phone;
            c.org = i % 3 == 0 ? "Kantor Pusat" : "";
            c.nickname = i % 5 == 0 ? "nick" : "";
            contacts << c;
        }
        composer = std::make_unique<ComposerModel>(*store);
        composer->setAppleContactsCache(contacts);
    }
};

ComposerBench& bench() {
    static ComposerBench instance;
    return instance;
}

// Each line typed on its own (the text changes from the line before); median and slowest over the
// lines of each line's mean.
void keystrokes(benchmark::State& state, const std::vector<std::string>& lines) {
    ComposerModel& composer = *bench().composer;
    std::vector<QString> texts;
    for (const std::string& line : lines) texts.push_back(QString::fromStdString(line));
    std::vector<double> total(texts.size(), 0.0);
    for (auto _ : state) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            composer.setComposerText(texts[i]);
            total[i] += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
        composer.setComposerText(QString());
    }
    std::vector<double> sorted = total;
    std::sort(sorted.begin(), sorted.end());
    const double runs = static_cast<double>(state.iterations());
    state.counters["median_line_us"] = sorted[sorted.size() / 2] / runs;
    state.counters["max_line_us"] = sorted.back() / runs;
}

void BM_ComposerKeystrokeCorpus(benchmark::State& state) { keystrokes(state, corpus()); }

// The floor of a keystroke: the parse of each corpus line alone, with a context built once.
void BM_ParseAloneCorpus(benchmark::State& state) {
    AppStore& store = *bench().store;
    const ParseContext context = store.parseContext();
    std::vector<double> total(corpus().size(), 0.0);
    for (auto _ : state) {
        for (std::size_t i = 0; i < corpus().size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(store.parser().parse(corpus()[i], context));
            total[i] += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
    }
    std::sort(total.begin(), total.end());
    const double runs = static_cast<double>(state.iterations());
    state.counters["median_line_us"] = total[total.size() / 2] / runs;
    state.counters["max_line_us"] = total.back() / runs;
}

// Mentions: everyone, a common prefix, and a query nobody matches (the whole contact list scanned).
void BM_ComposerKeystrokeMention(benchmark::State& state) {
    keystrokes(state, {"telpon @", "telpon @b", "telpon @bu", "telpon @zzz", "@", "@lestari", "@kontak 19"});
}

} // namespace

BENCHMARK(BM_ComposerKeystrokeCorpus)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseAloneCorpus)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComposerKeystrokeMention)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) { return runBenchWithCoreApplication(argc, argv); }
