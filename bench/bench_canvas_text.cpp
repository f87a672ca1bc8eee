// The canvas body with a long item: loading a 100 KB body with 1,000 tokens into the editor's
// document (tokens drawn, every line styled), and one keystroke in it (restyle, serialise,
// publish), in a document as wide as the text field, so the text layout is part of the figures.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "canvas/rich_canvas_text_view.h"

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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
