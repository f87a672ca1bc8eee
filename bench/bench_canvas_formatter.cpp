#include "quillet/canvas_formatter.h"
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

} // namespace
