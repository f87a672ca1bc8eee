#include "quillet/canvas_formatter.h"
#include "quillet/inline_tag_state.h"
#include "quillet/item_location.h"

#include <benchmark/benchmark.h>

using quillet::QuilletCanvasFormatter;

namespace {

// A long note body: paragraphs with every kind of token and some markup that does not match.
std::string longBody(int paragraphs) {
    std::string body;
    for (int i = 0; i < paragraphs; ++i) {
        body += "Rapat dengan [[person:p" + std::to_string(i) +
                "|Budi]] di [[loc:Kantor|-6.2,106.8]] "
                "soal [[goal:g1|Rumah]] [[tag:penting]] lihat [[file:a" +
                std::to_string(i) + "|notes|final.md]] dan https://example.com/x [[tag:Bad]] [[goal:g2\n";
    }
    return body;
}

void BM_ParseSegments(benchmark::State& state) {
    const std::string body = longBody(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuilletCanvasFormatter::parseSegments(body));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_ParseSegments)->Arg(10)->Arg(1000);

void BM_SerializeRoundTrip(benchmark::State& state) {
    const auto segments = QuilletCanvasFormatter::parseSegments(longBody(1000));
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuilletCanvasFormatter::serialize(segments));
    }
}
BENCHMARK(BM_SerializeRoundTrip);

void BM_ExtractURLsAndLocations(benchmark::State& state) {
    const std::vector<std::string> texts{longBody(100), longBody(100)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuilletCanvasFormatter::extractURLs(texts));
        benchmark::DoNotOptimize(QuilletCanvasFormatter::extractLocations(texts));
    }
}
BENCHMARK(BM_ExtractURLsAndLocations);

// A body whose goal and person tokens each name an id of their own: the state must stay linear in
// the number of distinct ids.
void BM_InlineTagStateDistinctIds(benchmark::State& state) {
    std::string body;
    for (int64_t i = 0; i < state.range(0); ++i) {
        const std::string n = std::to_string(i);
        body += i % 2 ? "[[goal:g-" + n + "|Tujuan]] catatan " : "[[person:p-" + n + "|Budi]] catatan ";
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(QuilletCanvasFormatter::extractInlineTagState(body));
}
BENCHMARK(BM_InlineTagStateDistinctIds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Unclosed goal tokens: every opening scans to the end of the body before it fails.
void BM_ParseSegmentsUnclosedTokens(benchmark::State& state) {
    std::string body;
    for (int64_t i = 0; i < state.range(0); ++i)
        body += "[[goal:a ";
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuilletCanvasFormatter::parseSegments(body));
    }
}
BENCHMARK(BM_ParseSegmentsUnclosedTokens)->Arg(300)->Arg(1000);

// A body of `kilobytes` KB made only of one unclosed opener repeated; each reading must stay
// linear in the body (100 KB within 10 ms, and 10x the body within 15x the time).
std::string unclosedOpeners(const char* opener, int64_t kilobytes) {
    std::string body;
    const auto size = static_cast<std::size_t>(kilobytes) * 1024;
    while (body.size() < size)
        body += opener;
    return body;
}

constexpr const char* kOpeners[] = {"[[tag:a:", "[[loc:a|", "[[goal:", "[[file:a|", "[[person:"};

void unclosedArgs(benchmark::internal::Benchmark* bench) {
    for (int64_t opener = 0; opener < 5; ++opener)
        for (int64_t kilobytes : {10, 100})
            bench->Args({opener, kilobytes});
    bench->ArgNames({"opener", "KB"})->Unit(benchmark::kMillisecond);
}

void BM_UnclosedOpenersParseSegments(benchmark::State& state) {
    const std::string body = unclosedOpeners(kOpeners[state.range(0)], state.range(1));
    state.SetLabel(kOpeners[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(QuilletCanvasFormatter::parseSegments(body));
}
BENCHMARK(BM_UnclosedOpenersParseSegments)->Apply(unclosedArgs);

// The other readings of a body that every list load runs.
void BM_UnclosedOpenersOtherReaders(benchmark::State& state) {
    const std::string body = unclosedOpeners(kOpeners[state.range(0)], state.range(1));
    const std::vector<std::string> texts{body};
    state.SetLabel(kOpeners[state.range(0)]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuilletCanvasFormatter::extractPersonTokens(texts));
        benchmark::DoNotOptimize(QuilletCanvasFormatter::extractLocations(texts));
        benchmark::DoNotOptimize(QuilletCanvasFormatter::stripLocTokens(body));
        benchmark::DoNotOptimize(QuilletCanvasFormatter::extractInlineTagState(body));
        benchmark::DoNotOptimize(QuilletCanvasFormatter::cleanPreviewText(body));
    }
}
BENCHMARK(BM_UnclosedOpenersOtherReaders)->Apply(unclosedArgs);

} // namespace
