// Taking the photos out of a shared card: a 10 MiB address-book export with a photo per contact.
#include "vcard_photo_strip.h"

#include <benchmark/benchmark.h>

namespace {

// Contacts of vCard 3.0 with a folded base64 PHOTO of about 200 KiB each, CR LF line ends; with
// `latin1` the names carry ISO Latin-1 letters, so the whole card is transcoded.
QByteArray cardWithPhotos(qsizetype targetBytes, bool latin1) {
    QByteArray photoLine(74, 'A');
    QByteArray card;
    card.reserve(targetBytes + 300 * 1024);
    for (int n = 0; card.size() < targetBytes; ++n) {
        card += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        card += "FN:" + QByteArray(latin1 ? "Jos\xe9 " : "Budi ") + QByteArray::number(n) + "\r\n";
        card += "N:" + QByteArray::number(n) + ";Budi;;;\r\n";
        card += "item1.TEL;type=CELL:+62 812-3456-" + QByteArray::number(1000 + n % 9000) + "\r\n";
        card += "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\r\n";
        for (int line = 0; line < 2800; ++line) card += " " + photoLine + "\r\n";
        card += "NOTE:Teman kantor\r\nEND:VCARD\r\n";
    }
    return card;
}

void BM_StripHeavyVCardPhoto(benchmark::State& state) {
    const QByteArray card = cardWithPhotos(10 * 1024 * 1024, state.range(0) == 1);
    for (auto _ : state) {
        QByteArray stripped = quillet::share::stripHeavyVCardPhoto(card);
        benchmark::DoNotOptimize(stripped.data());
    }
    state.SetBytesProcessed(state.iterations() * card.size());
    state.SetLabel(state.range(0) == 1 ? "latin-1" : "utf-8");
}

} // namespace

BENCHMARK(BM_StripHeavyVCardPhoto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
