// The canvas's person picker: one keystroke refilters the stored people and the address book.

#include "editor/person_picker_model.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <quillet/person.h>
#include <vector>

using namespace quillet;
using namespace quillet::app;

namespace {

constexpr int peopleCount = 5000;
constexpr int contactsCount = 10000;

std::vector<Person> people() {
    std::vector<Person> out;
    out.reserve(peopleCount);
    for (int i = 0; i < peopleCount; ++i) {
        const std::string n = std::to_string(100000 + i);
        out.push_back(Person{.id = "p" + n,
                             .name = "Orang " + n,
                             .aliases = {"Alias" + n},
                             .note = "catatan panjang " + n,
                             .phone = i % 3 ? "62812" + n : "",
                             .org = "PT Usaha " + n,
                             .appleContactId = i % 2 ? "c" + std::to_string(200000 + i) : ""});
    }
    return out;
}

QList<AppleContactCandidate> contacts() {
    QList<AppleContactCandidate> out;
    out.reserve(contactsCount);
    for (int i = 0; i < contactsCount; ++i) {
        const QString n = QString::number(200000 + i);
        out.push_back(AppleContactCandidate{.id = "c" + n,
                                            .name = "Nama Kontak " + n,
                                            .phone = "62813" + n,
                                            .org = "Toko " + n,
                                            .nickname = "K" + n,
                                            .appleContactId = "c" + n});
    }
    return out;
}

// Each iteration is one keystroke: the query grows by a letter, or the last one is taken back.
void BM_PersonPickerKeystroke(benchmark::State& state, QStringList typed) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "bench_contacts_picker";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    PersonPickerModel model;
    model.setPeople(people());
    model.setContacts(contacts());
    qsizetype i = 0;
    for (auto _ : state) {
        model.setQuery(typed[i++ % typed.size()]);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = double(model.rowCount());
}

} // namespace

// Few matches: a name being typed.
BENCHMARK_CAPTURE(BM_PersonPickerKeystroke, narrowing, QStringList{"o", "or", "ora", "oran", "orang 1234"})
    ->Unit(benchmark::kMillisecond);
// Most rows match: one common letter, and the empty field that lists everyone.
BENCHMARK_CAPTURE(BM_PersonPickerKeystroke, broad, QStringList{"", "a"})->Unit(benchmark::kMillisecond);
// Nothing matches: every text is read to its end.
BENCHMARK_CAPTURE(BM_PersonPickerKeystroke, no_match, QStringList{"zq", "zqx"})->Unit(benchmark::kMillisecond);
