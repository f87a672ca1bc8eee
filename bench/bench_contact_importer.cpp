// Import of a large address-book export: a phone's full contact list as CSV and as vCard.

#include "quillet/contact_importer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each row fills the seven columns of the header. Counting from 100000 keeps the number six digits
// wide for up to 900,000 rows, so rows stay equally long; row 0 gets the phones "0812 1000 100000"
// and "021 100000".
std::string csvExport(int rows) {
    std::string s =
        "Name,Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value\n";
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(100000 + i);
        s += "\"Kontak " + n + "\",Kontak," + n + ",Mobile,0812 " + n.substr(0, 4) + " " + n + ",Home,021 " +
             n + "\n";
    }
    return s;
}

// Lines end in CRLF, as the vCard format wants. Card 0 carries its mobile number twice, as
// waid=62812100000 and as the text +62 812-100000, on a TEL line with a group prefix; its home
// number is on a plain TEL line.
std::string vcardExport(int cards) {
    std::string s;
    for (int i = 0; i < cards; ++i) {
        const std::string n = std::to_string(100000 + i);
        s += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + n + ";Kontak;;;\r\nFN:Kontak " + n +
             "\r\nitem1.TEL;type=CELL;waid=62812" + n + ":+62 812-" + n + "\r\nTEL;TYPE=HOME:021 " + n +
             "\r\nEND:VCARD\r\n";
    }
    return s;
}

void BM_ParseCsvFile(benchmark::State& state) {
    const std::string data = csvExport(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            quillet::QuilletContactImporter::parseFile(data, "csv", false, icu::Locale("en_US")));
    // The text was built before the loop, so the throughput derived from these bytes covers
    // parsing alone.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ParseCsvFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ParseVCardFile(benchmark::State& state) {
    const std::string data = vcardExport(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            quillet::QuilletContactImporter::parseFile(data, "vcf", false, icu::Locale("en_US")));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ParseVCardFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
