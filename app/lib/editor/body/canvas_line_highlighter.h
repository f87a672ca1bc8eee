#pragma once

#include <QStringView>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace quillet::app {

// Attributes added to part of one line; later spans are merged over earlier ones.
struct CanvasStyleSpan {
    int start = 0;
    int length = 0;
    QTextCharFormat format;
};

// Live markdown styling of the canvas body: every block (line) is classified by its markdown form
// (divider, heading, quote, checkbox, bullet or numbered line) and searched for inline spans (bold,
// italic, strike-through, code, web links). Markup stays in the text and is only dimmed. The
// styles are display formats of the layout, so neither the undo stack nor the saved body sees
// them; token characters (U+FFFC) keep their own format. Lines are independent, so restyling only
// the changed blocks equals restyling everything. While an input method composes in a block, the
// block keeps its styling until the composition ends.
class CanvasLineHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit CanvasLineHighlighter(QTextDocument* document);
    ~CanvasLineHighlighter() override;

    // Restyles the whole document, then lays it out once.
    void applyLiveHighlighting();

    // While one is alive, the blocks a change of the document touches get their formats straight
    // from their line spans (the formats the per-block pass would set), without that pass's
    // bookkeeping per character: for replacing the whole text.
    class Bulk {
    public:
        explicit Bulk(CanvasLineHighlighter& highlighter) : highlighter_(highlighter) { highlighter_.beginBulk(); }
        ~Bulk() { highlighter_.endBulk(); }
        Bulk(const Bulk&) = delete;
        Bulk& operator=(const Bulk&) = delete;

    private:
        CanvasLineHighlighter& highlighter_;
    };

    // The spans of one line without its line break: its line rule, then its inline spans.
    void highlightLine(QStringView line, std::vector<CanvasStyleSpan>& spans);
    // Adds `format` over [start, start + length) of `line`, clamped to the line and skipping every
    // U+FFFC.
    static void safeAddAttributes(const QTextCharFormat& format, int start, int length, QStringView line,
                                  std::vector<CanvasStyleSpan>& spans);

protected:
    void highlightBlock(const QString& text) override;

private:
    void keepComposingFormats(const QString& text);
    void applySpans(int lineLength, const std::vector<CanvasStyleSpan>& spans);
    // The display formats of a line of `lineLength` characters under `spans`: adjacent equal
    // formats joined, characters without a span left out.
    void formatRanges(int lineLength, const std::vector<CanvasStyleSpan>& spans,
                      QList<QTextLayout::FormatRange>& ranges);
    void styleChangedBlocks(int from, int removed, int added);
    // Sets the block's display formats from its line spans.
    void styleBlock(const QTextBlock& block);
    void beginBulk();
    void endBulk();

    struct Matchers;
    struct Formats;
    std::unique_ptr<Matchers> matchers_;
    std::unique_ptr<Formats> formats_;
    std::vector<CanvasStyleSpan> scratch_;
    std::vector<int> cuts_;
    QList<QTextLayout::FormatRange> ranges_;
    int bulk_ = 0;
    bool baseDetached_ = false;
};

} // namespace quillet::app
