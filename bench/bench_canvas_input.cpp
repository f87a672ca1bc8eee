// The slash and mention popup: one refresh of the mention list (caret read, trigger found, rows
// built, list model replaced) with 1,000 stored people and 2,000 address-book contacts, once for
// the bare "@" (every person listed) and once for a query no one holds (every record searched).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextDocument>

#include "editor/body/canvas_input_controller.h"
#include "editor/body/rich_canvas_text_view.h"

using namespace quillet;
using namespace quillet::app;

namespace {

// Members are destroyed in reverse order, so the controller goes before the view it points to, and
// the view before its document.
struct Editor {
    QTextDocument document;
    RichCanvasTextView view;
    CanvasInputController input;

    explicit Editor(const QString& body) {
        document.setTextWidth(398);
        view.attach(&document);
        std::vector<Person> people;
        for (int i = 0; i < 1000; ++i) {
            Person p;
            p.id = "p-" + std::to_string(i);
            p.name = "Orang Nomor " + std::to_string(i);
            p.org = i % 3 ? "Kantor Cabang " + std::to_string(i % 40) : "";
            p.phone = i % 2 ? "62812" + std::to_string(10000000 + i) : "";
            p.aliases = {"panggilan" + std::to_string(i)};
            // Every fourth person carries the id of a contact made below (p-4 and contact c-4), so
            // 250 of the 2,000 contacts belong to someone already stored.
            if (i % 4 == 0) p.appleContactId = "c-" + std::to_string(i);
            people.push_back(std::move(p));
        }
        QList<AppleContactCandidate> contacts;
        for (int i = 0; i < 2000; ++i) {
            AppleContactCandidate c;
            c.id = c.appleContactId = QString("c-%1").arg(i);
            c.name = QString("Kontak Buku %1").arg(i);
            c.nickname = QString("kb%1").arg(i);
            c.org = QString("Perusahaan %1").arg(i % 70);
            c.phone = QString("62813%1").arg(20000000 + i);
            contacts << c;
        }
        view.setPeople(std::move(people));
        view.setAppleContacts(std::move(contacts));
        view.loadMarkdown(body);
        view.setFocused(true);
        // characterCount() includes the final paragraph separator, so the last caret position is
        // one less: "Rapat dengan @" counts 15 and the caret lands at 14, just after the "@".
        const int end = document.characterCount() - 1;
        view.setSelection(end, end);
        input.setEditor(&view);
    }
};

// The editor is built before the timed loop, and text and caret stay put, so every iteration
// repeats the same refresh.
void runRefresh(benchmark::State& state, const QString& body, std::size_t expectedRows) {
    Editor editor(body);
    for (auto _ : state) {
        editor.input.refreshSlashPopup();
        benchmark::DoNotOptimize(editor.input.currentSlashEntries().size());
    }
    // Checked after the loop, so a popup that failed to open is reported as an error rather than
    // as a fast time.
    if (editor.input.currentSlashEntries().size() != expectedRows) state.SkipWithError("unexpected rows");
    state.counters["rows"] = static_cast<double>(editor.input.currentSlashEntries().size());
}

void BM_MentionRefreshEveryone(benchmark::State& state) {
    // 1,007 rows in all: the 1,000 people are listed, but the 2,000 contacts do not get a row
    // each.
    runRefresh(state, QStringLiteral("Rapat dengan @"), 1000 + 6 + 1);
}
BENCHMARK(BM_MentionRefreshEveryone)->Unit(benchmark::kMicrosecond);

void BM_MentionRefreshNoMatch(benchmark::State& state) {
    // No name, alias, nickname, organisation or phone built above contains "zzq", so no record can
    // end the search early by matching; one row is still expected.
    runRefresh(state, QStringLiteral("Rapat dengan @zzq"), 1);
}
BENCHMARK(BM_MentionRefreshNoMatch)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before QGuiApplication, which picks its platform plugin on construction; a value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
