// The canvas body with a long item: loading a 100 KB body with 1,000 tokens into the editor's
// document (tokens drawn, every line styled), and one keystroke in it (restyle, serialise,
// publish), in a document as wide as the text field, so the text layout is part of the figures.
// Then the whole open of the editor on very long bodies (1 MB with 10,000 tokens, 5 MB with 50,000
// and 100,000), every goal, person and file token with an id of its own, against the time Qt
// needs to lay out the same text unstyled.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <malloc.h>
#include <map>
#include <memory>
#include <utility>

#include "app_bench_services.h"
#include "editor/blank_canvas_view_model.h"
#include "editor/body/canvas_fonts.h"
#include "editor/body/rich_canvas_text_view.h"
#include "store/app_store.h"
#include <quillet/canvas_formatter.h>

using namespace quillet::app;

namespace {

// About 100 KB: headings, lists, checkboxes, spans, links and a token on every line, the tokens
// spread over the five kinds with 40 distinct pictures.
QString longBody() {
    QString body;
    for (int i = 0; i < 1000; ++i) {
        const int n = i % 8;
        QString token;
        switch (i % 5) {
        case 0: token = QString("[[person:p-%1|Ana Putri %1]]").arg(n); break;
        case 1: token = QString("[[tag:%1]]").arg(n % 2 ? "urgent" : "todo"); break;
        case 2: token = QString("[[file:att-%1|laporan-%1.pdf]]").arg(n); break;
        case 3: token = QString("[[loc:Kantor %1|-6.2%1,106.8%1]]").arg(n); break;
        default: token = QString("[[goal:g-%1|Tujuan %1]]").arg(n); break;
        }
        switch (i % 4) {
        case 0: body += QString("## Rapat mingguan %1 dengan tim\n").arg(i); break;
        case 1: body += QString::fromUtf8("☐ kirim **laporan** ke `finance` sebelum jam 9\n"); break;
        case 2: body += QString::fromUtf8("☑ sudah ~~lama~~ selesai *kemarin* sore\n"); break;
        default: body += "> catatan kecil tentang anggaran kuartal\n"; break;
        }
        body += QString("- bahas %1 di https://contoh.id/r/%2\n").arg(token).arg(i);
    }
    return body;
}

// The text field's width: 430 less the insets.
struct Editor {
    QTextDocument document;
    RichCanvasTextView view;
    Editor() {
        document.setTextWidth(398);
        view.attach(&document);
    }
};

void BM_CanvasLoadLongBody(benchmark::State& state) {
    const QString body = longBody();
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>();
        state.ResumeTiming();
        editor->view.loadMarkdown(body);
        // The text field asks for the document's size at once, which finishes any layout the
        // document would otherwise leave for later.
        benchmark::DoNotOptimize(editor->document.documentLayout()->documentSize());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(body.toUtf8().size());
}
BENCHMARK(BM_CanvasLoadLongBody)->Unit(benchmark::kMillisecond);

// Opening the editor on the long body: the text field's document is taken over with the body
// already set, as the screen does it.
void BM_CanvasOpenLongBody(benchmark::State& state) {
    const QString body = longBody();
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<QTextDocument>();
        document->setTextWidth(398);
        auto view = std::make_unique<RichCanvasTextView>();
        view->setMarkdownText(body);
        state.ResumeTiming();
        view->attach(document.get());
        benchmark::DoNotOptimize(document->documentLayout()->documentSize());
        state.PauseTiming();
        view.reset();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CanvasOpenLongBody)->Unit(benchmark::kMillisecond);

// The same load with the document's layout switched off (a page size of zero), to tell the
// editor's own work from the text layout the text field needs anyway.
void BM_CanvasLoadLongBodyWithoutLayout(benchmark::State& state) {
    const QString body = longBody();
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>();
        editor->document.setPageSize(QSizeF(0, 0));
        state.ResumeTiming();
        editor->view.loadMarkdown(body);
        benchmark::DoNotOptimize(editor->document.characterCount());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CanvasLoadLongBodyWithoutLayout)->Unit(benchmark::kMillisecond);

// Alternately types and deletes one letter in the middle of the body, as the user would.
void BM_CanvasKeystrokeInLongBody(benchmark::State& state) {
    Editor editor;
    editor.view.loadMarkdown(longBody());
    int published = 0;
    QObject::connect(&editor.view, &RichCanvasTextView::markdownEdited, [&](const QString&) { ++published; });
    const int middle = editor.document.characterCount() / 2;
    bool typed = false;
    for (auto _ : state) {
        QTextCursor cursor(&editor.document);
        cursor.setPosition(middle);
        if (!typed) {
            cursor.insertText(QStringLiteral("x"));
        } else {
            cursor.setPosition(middle + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        typed = !typed;
    }
    if (published != static_cast<int>(state.iterations())) state.SkipWithError("an edit was not published");
}
BENCHMARK(BM_CanvasKeystrokeInLongBody)->Unit(benchmark::kMicrosecond);

// About `kilobytes` KB of lines in every style, each ending in one of `tokens` tokens; every goal,
// person and file token names an id of its own, as in a long log that mentions many people.
std::string bodyOf(int kilobytes, int tokens) {
    const std::size_t size = static_cast<std::size_t>(kilobytes) * 1024;
    const std::size_t perLine = size / static_cast<std::size_t>(tokens);
    const std::string prose = "catatan rapat soal anggaran vendor dan jadwal kirim laporan bulanan ke tim ";
    std::string body;
    body.reserve(size + 256);
    for (int i = 0; i < tokens; ++i) {
        const std::string n = std::to_string(i);
        std::string token;
        switch (i % 5) {
        case 0: token = "[[person:p-" + n + "|Ana Putri " + n + "]]"; break;
        case 1: token = "[[goal:g-" + n + "|Tujuan " + n + "]]"; break;
        case 2: token = i % 3 ? "[[tag:urgent]]" : "[[tag:todo]]"; break;
        case 3: token = "[[file:att-" + n + "|laporan-" + n + ".pdf]]"; break;
        default: token = "[[loc:Kantor " + n + "|-6.2,106.8]]"; break;
        }
        static const char* const starts[] = {"## ", "☐ ", "- ", "> ", "", "1. "};
        const std::size_t lineStart = body.size();
        body += starts[i % 6];
        const std::size_t until = lineStart + (perLine > token.size() + 1 ? perLine - token.size() - 1 : 0);
        while (body.size() < until) body += prose.substr(0, std::min(prose.size(), until - body.size()));
        body += token;
        body += '\n';
    }
    return body;
}

// Bytes the heap holds (small blocks and mapped ones).
double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// A store holding one note with the long body, made once per body.
class OpenBench {
public:
    static OpenBench& get(int kilobytes, int tokens) {
        static std::map<std::pair<int, int>, std::unique_ptr<OpenBench>> benches;
        auto& bench = benches[{kilobytes, tokens}];
        if (!bench) bench.reset(new OpenBench(kilobytes, tokens));
        return *bench;
    }
    AppStore& store() { return *store_; }
    const quillet::Item& item() const { return item_; }

private:
    OpenBench(int kilobytes, int tokens) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("config"));
        store_ = std::make_unique<AppStore>(appBenchServices(quillet::Clock::fixed(1738555506.789, "Asia/Jakarta")),
                                            dir_.filePath("Quillet"));
        quillet::QuilletRepository& repo = store_->repo();
        const quillet::Item created = repo.createItem("Catatan panjang", "Catatan panjang", quillet::ItemKind::note,
                                                      quillet::ItemStatus::todo, quillet::ItemPriority::normal,
                                                      bodyOf(kilobytes, tokens));
        item_ = repo.getItem(created.id).value();
    }

    QTemporaryDir dir_;
    std::unique_ptr<AppStore> store_;
    quillet::Item item_;
};

// The editor's open as the screen does it: the view model takes the item (inline tag state, file
// tokens, header chips, strip), the body goes into the text field's document and is laid out.
void BM_CanvasOpenEditor(benchmark::State& state) {
    const int kilobytes = static_cast<int>(state.range(0));
    const int tokens = static_cast<int>(state.range(1));
    OpenBench& bench = OpenBench::get(kilobytes, tokens);
    double heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = heapBytes();
        auto document = std::make_unique<QTextDocument>();
        document->setTextWidth(398);
        state.ResumeTiming();
        auto vm = std::make_unique<BlankCanvasViewModel>(bench.store(), bench.item());
        auto view = std::make_unique<RichCanvasTextView>();
        view->setMarkdownText(vm->bodyText());
        view->attach(document.get());
        benchmark::DoNotOptimize(document->documentLayout()->documentSize());
        state.PauseTiming();
        heap = std::max(heap, heapBytes() - before);
        view.reset();
        vm.reset();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["body_mb"] = static_cast<double>(bench.item().bodyMd.size()) / (1024.0 * 1024.0);
    state.counters["heap_mb"] = heap / (1024.0 * 1024.0);
}
BENCHMARK(BM_CanvasOpenEditor)
    ->Args({1024, 10000})
    ->Args({5120, 50000})
    ->Args({5120, 100000})
    ->ArgNames({"KB", "tokens"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Qt's own part: the same text as the editor shows it (each token as its label), unstyled, laid
// out at the same width.
void BM_QtLayoutOfBody(benchmark::State& state) {
    const int kilobytes = static_cast<int>(state.range(0));
    const int tokens = static_cast<int>(state.range(1));
    QString shown;
    for (const quillet::CanvasSegment& segment : quillet::QuilletCanvasFormatter::parseSegments(bodyOf(kilobytes, tokens))) {
        if (const auto* text = std::get_if<std::string>(&segment.value)) shown += QString::fromStdString(*text);
        else shown += QString::fromStdString(std::get<quillet::CanvasToken>(segment.value).displayLabel());
    }
    double heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = heapBytes();
        auto document = std::make_unique<QTextDocument>();
        document->setTextWidth(398);
        document->setDefaultFont(CanvasFonts::base());
        document->setDocumentMargin(0);
        state.ResumeTiming();
        document->setPlainText(shown);
        benchmark::DoNotOptimize(document->documentLayout()->documentSize());
        state.PauseTiming();
        heap = std::max(heap, heapBytes() - before);
        document.reset();
        state.ResumeTiming();
    }
    state.counters["heap_mb"] = heap / (1024.0 * 1024.0);
}
BENCHMARK(BM_QtLayoutOfBody)
    ->Args({1024, 10000})
    ->Args({5120, 50000})
    ->Args({5120, 100000})
    ->ArgNames({"KB", "tokens"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
