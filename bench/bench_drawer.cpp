// A keystroke in the drawer's search field over 10,000 items: the drawer's list is computed once
// per change of the text, from the store's search, and cut to 50 rows. Three kinds of query: one
// every item matches (the search hydrates them all), one a hundred items match, and blanks (the
// recent list); and 10,000 pasted characters: one short word repeated, distinct words, one word
// without a blank, and distinct words that every item matches.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app_bench_services.h"
#include "drawer/drawer_view_model.h"
#include "store/app_store.h"

namespace {

using namespace quillet;
using namespace quillet::app;

constexpr Instant benchNow = 1738555506.789; // 2025-02-03T04:05:06.789Z
constexpr int itemCount = 10000;

// One store over 10,000 items (a quarter notes; every hundredth names "kwitansi"), built once.
class DrawerBench {
public:
    static DrawerBench& get() {
        static DrawerBench bench;
        return bench;
    }
    AppStore& store() { return *store_; }

private:
    DrawerBench() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("config"));
        store_ = std::make_unique<AppStore>(appBenchServices(Clock::fixed(benchNow, "Asia/Jakarta")),
                                            dir_.filePath("Quillet"));
        QuilletRepository& repo = store_->repo();
        repo.db()->inTransaction([&] {
            for (int i = 0; i < itemCount; ++i) {
                std::string title = "Item " + std::to_string(i) + " rapat laporan anggaran vendor";
                if (i % 100 == 7) title += " kwitansi";
                const ItemKind kind = i % 4 == 0 ? ItemKind::note : ItemKind::task;
                repo.createItem(title, title, kind, ItemStatus::todo, ItemPriority::normal, "Body of " + title);
            }
        });
        store_->reloadAll();
    }

    QTemporaryDir dir_;
    std::unique_ptr<AppStore> store_;
};

// Each iteration types one more letter or takes it back, so every call changes the text.
void keystrokes(benchmark::State& state, const QString& shorter, const QString& longer) {
    DrawerViewModel drawer;
    drawer.setStore(&DrawerBench::get().store());
    drawer.toggleSearch();
    bool flip = false;
    for (auto _ : state) {
        drawer.setSearchText(flip ? shorter : longer);
        flip = !flip;
        benchmark::DoNotOptimize(drawer.recentTitle());
    }
    state.counters["rows"] = drawer.filteredRecent()->count();
}

void BM_DrawerKeystrokeEveryItemMatches(benchmark::State& state) { keystrokes(state, "vendo", "vendor"); }
void BM_DrawerKeystrokeHundredMatch(benchmark::State& state) { keystrokes(state, "kwitans", "kwitansi"); }
void BM_DrawerKeystrokeBlanks(benchmark::State& state) { keystrokes(state, " ", "  "); }

// 10,000 characters pasted into the field (and the last two taken back).
QString repeated(const QString& piece, int length) {
    QString text;
    while (text.size() < length) text += piece;
    text.truncate(length);
    return text;
}
QString distinctWords(int length) {
    QString text;
    for (int i = 0; text.size() < length; ++i) text += QStringLiteral("w%1 ").arg(i);
    text.truncate(length);
    return text;
}
void BM_DrawerPastedRepeatedWord(benchmark::State& state) {
    keystrokes(state, repeated("a ", 9998), repeated("a ", 10000));
}
void BM_DrawerPastedDistinctWords(benchmark::State& state) {
    keystrokes(state, distinctWords(9998), distinctWords(10000));
}
// The worst a pasted text can ask: distinct terms that every item matches.
QString prefixesOfEveryItem(int length) {
    QString words;
    for (const QString& word : {QStringLiteral("item"), QStringLiteral("rapat"), QStringLiteral("laporan"),
                                QStringLiteral("anggaran"), QStringLiteral("vendor")})
        for (qsizetype n = 1; n <= word.size(); ++n) words += word.left(n) + u' ';
    return repeated(words, length);
}
void BM_DrawerPastedTermsEveryItemMatches(benchmark::State& state) {
    keystrokes(state, prefixesOfEveryItem(9998), prefixesOfEveryItem(10000));
}
void BM_DrawerPastedOneLongWord(benchmark::State& state) {
    keystrokes(state, repeated("a", 9998), repeated("a", 10000));
}

BENCHMARK(BM_DrawerKeystrokeEveryItemMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerKeystrokeHundredMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerKeystrokeBlanks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerPastedRepeatedWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerPastedDistinctWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerPastedOneLongWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerPastedTermsEveryItemMatches)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillet"));
    QCoreApplication::setApplicationName(QStringLiteral("QuilletBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
