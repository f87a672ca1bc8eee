// Parsing speed of the capture parser over a fixed corpus of realistic lines, with a context of the
// size a real user has: 20 goals with keywords, 200 people with aliases and the six seeded
// categories. The composer parses on every keystroke, so a line must stay well under 15 us.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "parser_corpus.h"
#include "quillet/deterministic_local_parser.h"

using namespace quillet;
using namespace quillet::bench;

namespace {

ParseContext benchContext(bool withData) {
    ParseContext context;
    if (withData) {
        context.goals = benchGoals();
        context.people = benchPeople();
        context.categories = seededCategories();
    }
    context.todayISO = "2025-03-10";
    context.timeDefaults = {{"pagi", "09:00"}, {"siang", "13:00"}, {"sore", "16:00"}, {"malam", "20:00"}};
    return context;
}

// The whole corpus per iteration; "per_line" is the mean time of one line.
void parseCorpus(benchmark::State& state, bool withData) {
    const auto context = benchContext(withData);
    const DeterministicLocalParser parser;
    const auto& lines = corpus();
    for (auto _ : state) {
        for (const auto& line : lines)
            benchmark::DoNotOptimize(parser.parse(line, context));
    }
    state.counters["per_line"] =
        benchmark::Counter(static_cast<double>(lines.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseCorpus(benchmark::State& state) {
    parseCorpus(state, true);
}
void BM_ParseCorpusEmptyContext(benchmark::State& state) {
    parseCorpus(state, false);
}

// Each line timed on its own: the median and the 90th percentile over the lines of each line's mean.
void BM_ParseLineMedian(benchmark::State& state) {
    const auto context = benchContext(true);
    const DeterministicLocalParser parser;
    const auto& lines = corpus();
    std::vector<double> total(lines.size(), 0.0);
    for (auto _ : state) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(parser.parse(lines[i], context));
            total[i] +=
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
    }
    std::vector<double> sorted = total;
    std::sort(sorted.begin(), sorted.end());
    const double runs = static_cast<double>(state.iterations());
    state.counters["median_line_us"] = sorted[sorted.size() / 2] / runs;
    state.counters["p90_line_us"] = sorted[sorted.size() * 9 / 10] / runs;
    state.counters["max_line_us"] = sorted.back() / runs;
}

} // namespace

BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseCorpusEmptyContext)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseLineMedian)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
