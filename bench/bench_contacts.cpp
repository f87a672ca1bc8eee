// The address book and contact import at the sizes a phone's contact list reaches.

#include "app_bench_services.h"
#include "people/contact_import_model.h"
#include "people/people_management_model.h"
#include "platform/vcard_folder_reader.h"
#include "store/app_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace quillet;
using namespace quillet::app;

namespace {

// An address book as vdirsyncer keeps it: `files` files of `cardsPerFile` cards in two collections.
void writeAddressBook(const QString& root, int files, int cardsPerFile) {
    for (int f = 0; f < files; ++f) {
        // Even file numbers go to work and odd ones to personal, so two or more files fill both
        // collections.
        const QString dir = root + (f % 2 ? "/personal" : "/work");
        QDir().mkpath(dir);
        QByteArray text;
        for (int c = 0; c < cardsPerFile; ++c) {
            // The number runs on across files, so no two cards share a UID: with 10 cards per
            // file, file 0 ends at 100009 and file 1 starts at 100010.
            const QByteArray n = QByteArray::number(100000 + f * cardsPerFile + c);
            text += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + n + "\r\nN:Kontak" + n +
                    ";Nama;Tengah;;\r\nFN:Nama Kontak" + n + "\r\nORG:Toko " + n + ";Gudang\r\nNICKNAME:K" +
                    n + "\r\nTEL;TYPE=HOME:021 " + n + "\r\nitem1.TEL;type=CELL;type=VOICE:+62 812-" + n +
                    "\r\nEND:VCARD\r\n";
        }
        QFile file(dir + "/" + QString::number(f) + ".vcf");
        // Stopping here leaves fewer cards on disk than asked for, which the caller's count check
        // reports.
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(text);
    }
}

void BM_ReadAddressBookFolder(benchmark::State& state) {
    QTemporaryDir dir;
    const int files = int(state.range(0));
    const int cardsPerFile = int(state.range(1));
    writeAddressBook(dir.path(), files, cardsPerFile);
    for (auto _ : state) {
        const auto contacts = VCardFolderReader::read(dir.path(), true);
        // Guards the timing: a read that drops cards would look fast, so the run is marked as
        // failed unless all come back, 5,000 for 500 files of 10.
        if (contacts.size() != files * cardsPerFile) state.SkipWithError("cards went missing");
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["cards"] = double(files * cardsPerFile);
}
BENCHMARK(BM_ReadAddressBookFolder)->Args({500, 10})->Unit(benchmark::kMillisecond);

// A store over a temporary home, every platform service a double.
struct BenchStore {
    BenchStore() {
        // Qt allows one application object per process, so the first store makes it and later ones
        // reuse it. It is static to outlive every BenchStore, and so are argc and argv, which Qt
        // requires to stay valid as long as the application does.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "bench_contacts";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        QCoreApplication::setOrganizationName(QStringLiteral("QuilletBench"));
        // Set before the store is made, so that user settings opened from then on resolve inside
        // the temporary home rather than the real one.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        AppServices services = appBenchServices(Clock::system());
        store = std::make_unique<AppStore>(services, home.path() + "/Quillet");
    }

    // Declared before the store so that it is destroyed after it: the directory is removed only
    // once the store that lives in it is gone.
    QTemporaryDir home;
    std::unique_ptr<AppStore> store;
};

void BM_ImportContactsIntoALargeStore(benchmark::State& state) {
    BenchStore bench;
    AppStore& store = *bench.store;
    const int items = int(state.range(0));
    const int candidates = int(state.range(1));
    // One transaction around all the inserts spares a commit per item. Every third item, starting
    // with item 0, is a note and the rest are tasks.
    store.db().inTransaction([&] {
        for (int i = 0; i < items; ++i) {
            const std::string title = "Tugas " + std::to_string(i);
            store.repo().createItem(title, title, i % 3 ? ItemKind::task : ItemKind::note, ItemStatus::todo,
                                    ItemPriority::normal);
        }
    });
    // The items were written through the repository, so the store is reloaded before the timed
    // work begins.
    store.reloadAll();

    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<AppleContactCandidate> list;
        for (int c = 0; c < candidates; ++c) {
            // Each round has its own range of numbers, so no candidate repeats an earlier one:
            // round 0 uses 1000000 to 1000499 with 500 candidates, round 1 starts at 2000000. This
            // holds for up to a million candidates a round.
            const QString n = QString::number(1000000 * (round + 1) + c);
            list << AppleContactCandidate{.id = n,
                                          .name = "Kontak " + n,
                                          .phone = "62812" + n,
                                          .rawPhone = "0812" + n,
                                          .org = "Toko",
                                          .nickname = "K" + n,
                                          .appleContactId = n};
        }
        state.ResumeTiming();
        ++round;
        // Taking the result inside the timed part makes the measurement cover the import through
        // to its count of saved contacts, which must equal the number offered.
        const int saved = store.importAppleContacts(list).result();
        if (saved != candidates) state.SkipWithError("contacts were not saved");

        // Every round imports into the same store: the people of the last one are gone.
        state.PauseTiming();
        // The rows are only marked as deleted and stay in the table; the condition leaves those of
        // earlier rounds untouched. The reload then brings the store in line, and both steps run
        // with the timer paused.
        store.db().execute("UPDATE people SET deleted_at = updated_at WHERE deleted_at IS NULL");
        store.reloadAll();
        state.ResumeTiming();
    }
    state.counters["items"] = double(items);
}
// The fixed three iterations bound the imported people at 1,500, so the table's growth between
// rounds stays small beside the 10,000 items.
BENCHMARK(BM_ImportContactsIntoALargeStore)->Args({10000, 500})->Iterations(3)->Unit(benchmark::kMillisecond);

// A store holding `count` people named "Nama Kontak <n>" with a phone each, every fourth phone-less.
void fillPeople(AppStore& store, int count) {
    store.db().inTransaction([&] {
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(100000 + i);
            // Names and phones follow the same pattern as importCandidates, which relies on it for
            // its matches; change both together. Person 3 is "Nama Kontak 100003" with phone
            // 62812100003.
            store.repo().createPerson("Nama Kontak " + n, i % 4 ? "62812" + n : "", "Toko " + n, {"k" + n},
                                      "catatan " + n, "");
        }
    });
    store.reloadAll();
}

// Half of them are the stored people (by phone or by name), half are new.
QList<AppleContactCandidate> importCandidates(int count) {
    QList<AppleContactCandidate> list;
    list.reserve(count);
    for (int c = 0; c < count; ++c) {
        // Odd candidates reuse a stored number, even ones lie past the last stored one. With a
        // count of 5,000, candidate 1 gets 100001, which is stored, and candidate 2 gets 105002,
        // which is not.
        const QString n = QString::number(100000 + (c % 2 ? c : count + c));
        // Every third candidate has no phone, so a stored one among them, such as candidate 3, can
        // be recognised by its name but not by its phone.
        list << AppleContactCandidate{.id = QString::number(c),
                                      .name = "Nama Kontak " + n,
                                      .phone = c % 3 ? "62812" + n : QString(),
                                      .rawPhone = "0812" + n,
                                      .org = "Toko " + n,
                                      .nickname = "K" + n};
    }
    return list;
}

// The import sheet opening on a file: every candidate's search text and "Saved" mark against the
// stored people, then the list filtered by a query.
void BM_ImportSheetMarksAndFilter(benchmark::State& state) {
    BenchStore bench;
    const int count = int(state.range(0));
    fillPeople(*bench.store, count);
    const QList<AppleContactCandidate> list = importCandidates(count);
    ContactImportModel model;
    // The store is set before any candidates, so the stored people are there to compare with when
    // the candidates arrive.
    model.setStore(bench.store.get());
    for (auto _ : state) {
        // Clearing the query left by the previous iteration makes each one start alike: the
        // candidates are set unfiltered, and the query after them is a real change of text. Apart
        // from case, 50 names contain it, the odd numbers from 101201 to 101299.
        model.setSearchText({});
        model.setCandidates(list);
        model.setSearchText(QStringLiteral("kontak 1012"));
        benchmark::DoNotOptimize(model.filteredCount());
    }
    state.counters["candidates"] = double(count);
}
BENCHMARK(BM_ImportSheetMarksAndFilter)->Arg(5000)->Unit(benchmark::kMillisecond);

// One keystroke in the import sheet's search.
void BM_ImportSheetSearchKeystroke(benchmark::State& state) {
    BenchStore bench;
    const int count = int(state.range(0));
    fillPeople(*bench.store, count);
    ContactImportModel model;
    model.setStore(bench.store.get());
    // Set once, outside the loop, so the cost of marking candidates against the stored people
    // stays out of the keystroke's time.
    model.setCandidates(importCandidates(count));
    int round = 0;
    for (auto _ : state) {
        // Alternating the texts makes every call a real change. The longer one comes first and
        // fits 50 candidate names, the shorter one 500, so the time shown averages a narrowing and
        // a widening keystroke.
        model.setSearchText(round++ % 2 ? QStringLiteral("kontak 101") : QStringLiteral("kontak 1012"));
        benchmark::DoNotOptimize(model.filteredCount());
    }
}
BENCHMARK(BM_ImportSheetSearchKeystroke)->Arg(5000)->Unit(benchmark::kMillisecond);

// One keystroke in the contacts screen's search over the stored people.
void BM_PeopleSearchKeystroke(benchmark::State& state) {
    BenchStore bench;
    fillPeople(*bench.store, int(state.range(0)));
    PeopleManagementModel model;
    model.setStore(bench.store.get());
    int round = 0;
    for (auto _ : state) {
        // With 5,000 people numbered 100000 to 104999, the shorter text occurs in every name and
        // the longer in 1,000 of them, so the list swings between full and a fifth.
        model.setSearchText(round++ % 2 ? QStringLiteral("kontak 10") : QStringLiteral("kontak 104"));
        benchmark::DoNotOptimize(model.count());
    }
    state.counters["people"] = double(state.range(0));
}
BENCHMARK(BM_PeopleSearchKeystroke)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
