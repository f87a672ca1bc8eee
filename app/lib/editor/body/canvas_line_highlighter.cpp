/*
 * Colours and weights the markdown-like marks of a text document line by line. A line goes through
 * a table of regular expressions that yields possibly overlapping style spans, which are then cut
 * into a flat run of format ranges. Outside a bulk change the base class's pass asks for one block
 * at a time and receives the ranges through setFormat. Between beginBulk and endBulk that pass is
 * detached, and the changed blocks get their ranges written straight into their layouts. Both
 * paths share the matchers and the scratch buffers, so a line must be finished before the next one
 * starts.
 */
#include "editor/body/canvas_line_highlighter.h"

#include "editor/body/canvas_color_from_hex.h"
#include "editor/body/canvas_fonts.h"
#include "editor/body/canvas_line_patterns.h"

#include <QTextLayout>

#include <algorithm>
#include <array>
#include <utility>
#include <quillet/doff_palette.h>

namespace quillet::app {

namespace {

// U+FFFC, the object replacement character. Spans are split around it, so an object in the text
// never takes on the style of the words beside it.
constexpr char16_t tokenChar = 0xFFFC;

// Sets the foreground and nothing else, so merging it over another format leaves that one's font
// and background in place.
QTextCharFormat coloured(const char16_t* hex) {
    QTextCharFormat format;
    format.setForeground(canvasColorFromHex(QStringView(hex)));
    return format;
}

// FontPropertiesSpecifiedOnly copies just the properties the font was explicitly given; the others
// stay unset and do not overwrite anything in a merge.
QTextCharFormat colouredFont(const QColor& colour, double size, QFont::Weight weight, bool italic = false) {
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFont(CanvasFonts::system(size, weight, italic), QTextCharFormat::FontPropertiesSpecifiedOnly);
    return format;
}

QTextCharFormat colouredFont(const char16_t* hex, double size, QFont::Weight weight, bool italic = false) {
    return colouredFont(canvasColorFromHex(QStringView(hex)), size, weight, italic);
}

QColor palette(const char* hex) { return canvasColorFromHex(QString::fromLatin1(hex)); }

} // namespace

// One matcher per pattern, built once and reset for each line, which spares building them again on
// every keystroke. A matcher holds the state of its latest match, so its groups must be read
// before the same matcher is used again.
struct CanvasLineHighlighter::Matchers {
    std::array<std::unique_ptr<icu::RegexMatcher>, CanvasLinePatterns::count> byId;

    Matchers() {
        for (int i = 0; i < CanvasLinePatterns::count; ++i) {
            // A fresh status per pattern: ICU calls do nothing when handed a failed status, so one
            // shared status would let a single failure stop the patterns after it.
            UErrorCode status = U_ZERO_ERROR;
            byId[static_cast<std::size_t>(i)].reset(
                CanvasLinePatterns::pattern(static_cast<CanvasLinePatterns::Id>(i)).matcher(status));
        }
    }
    // The pointer is borrowed; the array keeps ownership.
    icu::RegexMatcher* operator[](CanvasLinePatterns::Id id) const { return byId[static_cast<std::size_t>(id)].get(); }
};

// Built once per highlighter. QTextCharFormat is implicitly shared, so the spans and ranges that
// copy these formats do not duplicate their contents.
struct CanvasLineHighlighter::Formats {
    QTextCharFormat divider = colouredFont(u"#303545", 13, QFont::Normal);
    // Indexed by heading level minus one: "##" takes entry 1, size 17. The text array below uses
    // the same index and sizes, so marker and title match in height.
    QTextCharFormat headingMarker[3] = {colouredFont(u"#4C5266", 20, QFont::Bold),
                                        colouredFont(u"#4C5266", 17, QFont::DemiBold),
                                        colouredFont(u"#4C5266", CanvasFonts::bodySize, QFont::DemiBold)};
    QTextCharFormat headingText[3] = {colouredFont(Qt::white, 20, QFont::Bold),
                                      colouredFont(u"#F1F5F9", 17, QFont::DemiBold),
                                      colouredFont(u"#9CB0C9", CanvasFonts::bodySize, QFont::DemiBold)};
    QTextCharFormat quoteMarker = colouredFont(u"#6D84A3", CanvasFonts::bodySize, QFont::Bold);
    QTextCharFormat quoteText = colouredFont(u"#9DA4B5", CanvasFonts::bodySize, QFont::Normal, true);
    // No font here or in the done text: a ticked line changes colour and gains a strike-out but
    // keeps the document's font.
    QTextCharFormat doneMarker = [] {
        QTextCharFormat format;
        format.setForeground(palette(QuilletDoffPalette::sage));
        return format;
    }();
    QTextCharFormat doneText = [] {
        QTextCharFormat format = coloured(u"#606573");
        format.setFontStrikeOut(true);
        return format;
    }();
    QTextCharFormat openMarker = coloured(u"#7A8194");
    QTextCharFormat bulletMarker = colouredFont(u"#758CA8", CanvasFonts::bodySize, QFont::Bold);
    QTextCharFormat numberMarker = colouredFont(u"#7D94B0", CanvasFonts::bodySize, QFont::DemiBold);

    QTextCharFormat dimMarker = coloured(u"#4B5060");
    QTextCharFormat boldText = colouredFont(Qt::white, CanvasFonts::bodySize, QFont::Bold);
    QTextCharFormat italicText = colouredFont(u"#D4D8E4", CanvasFonts::bodySize, QFont::Normal, true);
    QTextCharFormat strikeText = [] {
        QTextCharFormat format = coloured(u"#6E7382");
        format.setFontStrikeOut(true);
        return format;
    }();
    QTextCharFormat codeMarker = [] {
        QTextCharFormat format = coloured(u"#4B5568");
        format.setBackground(canvasColorFromHex(u"#13161E"));
        format.setFont(CanvasFonts::mono(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        return format;
    }();
    QTextCharFormat codeText = [] {
        QTextCharFormat format = coloured(u"#9CB2CA");
        format.setBackground(canvasColorFromHex(u"#13161E"));
        format.setFont(CanvasFonts::mono(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        return format;
    }();
    QTextCharFormat link = [] {
        QTextCharFormat format;
        const QColor colour = palette(QuilletDoffPalette::link);
        format.setForeground(colour);
        format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        // The underline is the link colour at 75% opacity, so it is fainter than the letters above
        // it.
        QColor underline = colour;
        underline.setAlphaF(0.75f);
        format.setUnderlineColor(underline);
        return format;
    }();
};

// The cast picks the base constructor that takes a parent, with none given, so the document does
// not become this object's owner. The document is attached in the body, once the matchers and
// formats exist.
CanvasLineHighlighter::CanvasLineHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)), matchers_(std::make_unique<Matchers>()),
      formats_(std::make_unique<Formats>()) {
    setDocument(document);
    // After the base class's own connection, so a bulk change is styled once the per-block pass
    // (which leaves it alone) is through.
    if (document) connect(document, &QTextDocument::contentsChange, this, &CanvasLineHighlighter::styleChangedBlocks);
}

// Defined here because Matchers and Formats are complete types only in this file, and unique_ptr
// needs the complete type to delete them.
CanvasLineHighlighter::~CanvasLineHighlighter() = default;

void CanvasLineHighlighter::applyLiveHighlighting() {
    QTextDocument* doc = document();
    if (!doc) return;
    // QSyntaxHighlighter::rehighlight marks each block dirty by itself, and a laid-out document
    // lays itself out again each time: quadratic in the lines. Every block is restyled first here,
    // then the document is laid out once.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) styleBlock(block);
    doc->markContentsDirty(0, doc->characterCount());
}

// Clips the range to the line and emits one span per stretch between token characters. With a
// token at index 2 of a five-character line, the range 0 to 5 becomes the spans {0, 2} and {3, 2}.
void CanvasLineHighlighter::safeAddAttributes(const QTextCharFormat& format, int start, int length, QStringView line,
                                              std::vector<CanvasStyleSpan>& spans) {
    if (length <= 0) return;
    // The sum is made in qsizetype so a large start plus length cannot overflow int. The end is
    // fixed before a negative start is raised to 0, so start -2 with length 5 covers 0 to 3, not 0
    // to 5.
    int end = std::min<qsizetype>(static_cast<qsizetype>(start) + length, line.size());
    start = std::max(start, 0);
    if (end <= start) return;
    int runStart = start;
    // Runs one step past the last character to close the final run; `i == end` is tested first, so
    // line[end] is not read.
    for (int i = start; i <= end; ++i) {
        if (i == end || line[i] == tokenChar) {
            if (i > runStart) spans.push_back({runStart, i - runStart, format});
            runStart = i + 1;
        }
    }
}

// Appends spans in order of precedence: the line rule first, then the inline marks, then links.
// They may overlap, and formatRanges lets the later span win for each property both set.
void CanvasLineHighlighter::highlightLine(QStringView line, std::vector<CanvasStyleSpan>& spans) {
    const Formats& f = *formats_;
    // The patterns read the line in place.
    const icu::UnicodeString input(false, reinterpret_cast<const char16_t*>(line.utf16()),
                                   static_cast<int32_t>(line.size()));
    // Shared by the searches of this line: after one fails, the following searches find nothing
    // and the line keeps the spans gathered so far. Reading groups uses a status of its own, so a
    // bad group does not end the searching.
    UErrorCode status = U_ZERO_ERROR;
    auto group = [&](icu::RegexMatcher* m, int32_t g, int& start, int& length) {
        UErrorCode st = U_ZERO_ERROR;
        const int32_t s = m->start(g, st);
        const int32_t e = m->end(g, st);
        // ICU reports -1 for a group that took no part in the match; such a group adds no span.
        if (U_FAILURE(st) || s < 0) return false;
        start = s;
        length = e - s;
        return true;
    };
    auto add = [&](icu::RegexMatcher* m, int32_t g, const QTextCharFormat& format) {
        int start = 0;
        int length = 0;
        if (group(m, g, start, length)) safeAddAttributes(format, start, length, line, spans);
    };
    // The reset is required, not just tidy: a matcher refers to its input without copying it, and
    // the input of the previous line ended with that call.
    auto matches = [&](CanvasLinePatterns::Id id) {
        icu::RegexMatcher* m = (*matchers_)[id];
        m->reset(input);
        return m->find(status) ? m : nullptr;
    };
    // What the line holds, in one pass: the patterns that cannot match are skipped.
    bool star = false, tilde = false, backtick = false, dash = false, boxDash = false, bullet = false, dot = false,
         checked = false, unchecked = false, colon = false, letterOrDigit = false;
    for (const QChar c : line) {
        switch (c.unicode()) {
        case u'*': star = true; break;
        case u'~': tilde = true; break;
        case u'`': backtick = true; break;
        case u'-': dash = true; break;
        case u'─': boxDash = true; break;
        case u'•': bullet = true; break;
        case u'.': dot = true; break;
        case u'☑': checked = true; break;
        case u'☐': unchecked = true; break;
        case u':': colon = true; break;
        default:
            // Tested per UTF-16 unit. A letter stored as a surrogate pair is not counted, so such
            // a line may still reach the divider pattern, which then decides.
            if (!letterOrDigit && c.isLetterOrNumber()) letterOrDigit = true;
        }
    }
    // A heading marker is exactly one, two or three '#' before the blank.
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#') ++hashes;
    // A divider line holds nothing but blanks and its dashes or stars.
    const bool mayBeDivider = (star || dash || boxDash) && !letterOrDigit;

    // Line rules: the first that matches decides; the literal checks only skip patterns that
    // cannot match.
    bool spansFollow = true;
    // Comes ahead of the bullet rule, which is also tried for lines holding '*' or '-'.
    if (mayBeDivider && matches(CanvasLinePatterns::divider)) {
        safeAddAttributes(f.divider, 0, static_cast<int>(line.size()), line, spans);
        spansFollow = false;
    } else if (icu::RegexMatcher* m = hashes == 1 ? matches(CanvasLinePatterns::h1) : nullptr) {
        add(m, 1, f.headingMarker[0]);
        add(m, 2, f.headingText[0]);
        // Headings skip the inline pass, so marks such as "**" inside a title keep the title's
        // format.
        spansFollow = false;
    } else if (icu::RegexMatcher* m2 = hashes == 2 ? matches(CanvasLinePatterns::h2) : nullptr) {
        add(m2, 1, f.headingMarker[1]);
        add(m2, 2, f.headingText[1]);
        spansFollow = false;
    } else if (icu::RegexMatcher* m3 = hashes == 3 ? matches(CanvasLinePatterns::h3) : nullptr) {
        add(m3, 1, f.headingMarker[2]);
        add(m3, 2, f.headingText[2]);
        spansFollow = false;
    } else if (icu::RegexMatcher* q = line.startsWith(u'>') ? matches(CanvasLinePatterns::quote) : nullptr) {
        // Unlike headings, a quote goes on to the inline pass, whose formats are merged over the
        // quote's own.
        add(q, 1, f.quoteMarker);
        add(q, 2, f.quoteText);
    } else if (icu::RegexMatcher* d = checked ? matches(CanvasLinePatterns::checkDone) : nullptr) {
        add(d, 1, f.doneMarker);
        add(d, 2, f.doneText);
        // Stopping here keeps inline and link colours from showing through the struck-out text.
        spansFollow = false;
    } else if (icu::RegexMatcher* o = unchecked ? matches(CanvasLinePatterns::checkOpen) : nullptr) {
        // Only the mark is styled; the item's text keeps the default format until the inline pass.
        // Bullets and numbers work the same way.
        add(o, 1, f.openMarker);
    } else if (icu::RegexMatcher* b = (star || dash || bullet)
                                          ? matches(CanvasLinePatterns::bullet)
                                          : nullptr) {
        add(b, 1, f.bulletMarker);
    } else if (icu::RegexMatcher* n = dot ? matches(CanvasLinePatterns::numbered) : nullptr) {
        add(n, 1, f.numberMarker);
    }
    if (!spansFollow) return;

    // Each search goes on only while the rest of the line still holds a character a match needs.
    auto restHolds = [&](icu::RegexMatcher* m, QChar needed) {
        // If a match ends at 5 in "a *b* c", the rest is " c" with no '*', and the loop stops
        // without running the pattern over it again.
        UErrorCode st = U_ZERO_ERROR;
        const int32_t end = m->end(st);
        return U_SUCCESS(st) && end >= 0 && end <= line.size() && line.sliced(end).contains(needed);
    };
    struct Span {
        CanvasLinePatterns::Id id;
        bool present;
        QChar needed;
        const QTextCharFormat* markers;
        const QTextCharFormat* content;
    };
    // The order sets precedence: where code overlaps bold, the code format is merged last and its
    // colour wins.
    const Span inline_[] = {
        {CanvasLinePatterns::bold, star, u'*', &f.dimMarker, &f.boldText},
        {CanvasLinePatterns::italic, star, u'*', &f.dimMarker, &f.italicText},
        {CanvasLinePatterns::strike, tilde, u'~', &f.dimMarker, &f.strikeText},
        {CanvasLinePatterns::code, backtick, u'`', &f.codeMarker, &f.codeText},
    };
    // The first search starts where a match can first begin: at the first delimiter, or the
    // "https" before the first "://". The lookbehind still sees the whole line.
    auto findFrom = [&](icu::RegexMatcher* m, qsizetype start) {
        m->reset(input);
        // indexOf returns -1 for a missing character, and then no search is made.
        return start >= 0 && m->find(static_cast<int64_t>(start), status);
    };
    for (const Span& span : inline_) {
        if (!span.present) continue;
        icu::RegexMatcher* m = (*matchers_)[span.id];
        // Later rounds call find without a position, which carries on from the end of the previous
        // match.
        for (bool found = findFrom(m, line.indexOf(span.needed)); found; found = m->find(status)) {
            // Groups 1 and 3 are the opening and closing marks, group 2 the content between them.
            add(m, 1, *span.markers);
            add(m, 2, *span.content);
            add(m, 3, *span.markers);
            if (!restHolds(m, span.needed)) break;
        }
    }
    if (const qsizetype scheme = colon ? line.indexOf(u"://") : -1; scheme >= 0) {
        icu::RegexMatcher* m = (*matchers_)[CanvasLinePatterns::url];
        for (bool found = findFrom(m, std::max<qsizetype>(0, scheme - 5)); found; found = m->find(status)) {
            add(m, 1, f.link);
            // Looks for a lone ':' instead of the full "://"; a stray colon costs one more search
            // and changes no result.
            if (!restHolds(m, u':')) break;
        }
    }
}

// Called by the base class for one block. During a bulk change it sets nothing, because
// styleChangedBlocks does that work.
void CanvasLineHighlighter::highlightBlock(const QString& text) {
    if (text.isEmpty() || bulk_ > 0) return;
    if (QTextLayout* layout = currentBlock().layout(); layout && !layout->preeditAreaText().isEmpty()) {
        keepComposingFormats(text);
        return;
    }
    // Text outside the spans keeps its own format, the default text attributes.
    scratch_.clear();
    highlightLine(text, scratch_);
    applySpans(static_cast<int>(text.size()), scratch_);
}

void CanvasLineHighlighter::beginBulk() {
    // Calls nest, and only the outermost one detaches the base class. The count rises even without
    // a document, so the matching endBulk still balances it.
    if (bulk_++ > 0 || !document()) return;
    // The base class's pass would visit every changed block only to leave it alone; it sits the
    // bulk change out. (Should the slot ever be missing, it runs and sets nothing, as before.)
    baseDetached_ = disconnect(document(), SIGNAL(contentsChange(int, int, int)), this,
                               SLOT(_q_reformatBlocks(int, int, int)));
}

void CanvasLineHighlighter::endBulk() {
    if (--bulk_ > 0 || !document()) return;
    // Reconnects only what was really disconnected; otherwise the slot would be connected twice
    // and style each change twice. The slot now runs after styleChangedBlocks, which makes no
    // difference because that method returns at once outside a bulk change.
    if (baseDetached_)
        connect(document(), SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
    baseDetached_ = false;
}

// The same blocks the per-block pass visits for this change.
void CanvasLineHighlighter::styleChangedBlocks(int from, int removed, int added) {
    if (bulk_ == 0 || !document()) return;
    QTextDocument* doc = document();
    QTextBlock block = doc->findBlock(from);
    // A removal looks one position further. With from 10 and 5 characters added, the last block is
    // the one holding 15, or 16 if something was also removed. Past the end findBlock gives an
    // invalid block, and the loop then runs to the end of the document.
    const QTextBlock last = doc->findBlock(from + added + (removed > 0 ? 1 : 0));
    const int end = last.isValid() ? last.position() + last.length() : doc->characterCount();
    // Within the change the document only notes each block as changed; it is laid out once after.
    for (; block.isValid() && block.position() < end; block = block.next()) styleBlock(block);
}

// Writes the formats directly to the block's layout, without setFormat, which works only on the
// block the base class is currently visiting.
void CanvasLineHighlighter::styleBlock(const QTextBlock& block) {
    QTextLayout* layout = block.layout();
    if (!layout->preeditAreaText().isEmpty()) {
        // The per-block pass keeps what is shown while an input method composes.
        const int bulk = std::exchange(bulk_, 0);
        // highlightBlock returns early while bulk_ is above 0, so the count is set to zero around
        // this call and restored after it. Without that, keepComposingFormats would not be
        // reached.
        rehighlightBlock(block);
        bulk_ = bulk;
        return;
    }
    const QString text = block.text();
    ranges_.clear();
    if (!text.isEmpty()) {
        scratch_.clear();
        highlightLine(text, scratch_);
        formatRanges(static_cast<int>(text.size()), scratch_, ranges_);
    }
    // Skips blocks that had no formats and get none. A block that just lost its marks or its text
    // still goes on, so its old formats are cleared by the empty list.
    if (ranges_.isEmpty() && layout->formats().isEmpty()) return;
    layout->setFormats(ranges_);
}

// The layout's formats include the composed text; the formats set here do not.
void CanvasLineHighlighter::keepComposingFormats(const QString& text) {
    const QTextLayout* layout = currentBlock().layout();
    const int at = layout->preeditAreaPosition();
    const int composed = static_cast<int>(layout->preeditAreaText().size());
    const int length = static_cast<int>(text.size());
    for (const QTextLayout::FormatRange& range : layout->formats()) {
        // Maps a position in the displayed text, composed part included, back to the block's own
        // text. With 2 composed characters at 3, position 7 becomes 5, while 4 falls inside the
        // composition and becomes 3. A range lying wholly inside it shrinks to nothing and is
        // dropped.
        auto unshift = [&](int position) {
            if (position >= at + composed) return position - composed;
            return std::min(position, at);
        };
        // The old ranges may reach past the present text if it has become shorter, hence the clamp
        // to its length.
        const int start = std::min(unshift(range.start), length);
        const int end = std::min(unshift(range.start + range.length), length);
        if (end > start) setFormat(start, end - start, range.format);
    }
}

void CanvasLineHighlighter::applySpans(int lineLength, const std::vector<CanvasStyleSpan>& spans) {
    if (spans.empty()) return;
    QList<QTextLayout::FormatRange> ranges;
    formatRanges(lineLength, spans, ranges);
    for (const QTextLayout::FormatRange& range : ranges) setFormat(range.start, range.length, range.format);
}

// Cuts the line at each span's start and end, so a piece is either wholly inside a span or wholly
// outside it. Spans 2 to 10 and 4 to 7 give the cuts 2, 4, 7, 10 and three ranges, the middle one
// merged from both. The ranges come out sorted and without overlap.
void CanvasLineHighlighter::formatRanges(int lineLength, const std::vector<CanvasStyleSpan>& spans,
                                         QList<QTextLayout::FormatRange>& ranges) {
    if (spans.empty()) return;
    cuts_.clear();
    for (const CanvasStyleSpan& span : spans) {
        cuts_.push_back(span.start);
        cuts_.push_back(span.start + span.length);
    }
    std::sort(cuts_.begin(), cuts_.end());
    cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
    for (std::size_t i = 0; i + 1 < cuts_.size(); ++i) {
        const int from = cuts_[i];
        const int to = std::min(cuts_[i + 1], lineLength);
        if (to <= from) continue;
        // One span over the piece (the usual case) lends its format as it is, shared with every
        // other line it styles; several are merged, later over earlier.
        const CanvasStyleSpan* only = nullptr;
        int covering = 0;
        for (const CanvasStyleSpan& span : spans)
            if (span.start <= from && span.start + span.length >= to && covering++ == 0) only = &span;
        // A gap between spans, such as a token character, gets no range.
        if (covering == 0) continue;
        QTextCharFormat merged;
        if (covering == 1) {
            merged = only->format;
        } else {
            for (const CanvasStyleSpan& span : spans)
                if (span.start <= from && span.start + span.length >= to) merged.merge(span.format);
        }
        // Neighbouring pieces with equal formats become one range: 0 to 3 and 3 to 5 turn into 0
        // to 5. Pieces with a gap between them stay apart, since the previous range must end
        // exactly at `from`.
        if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == from && ranges.last().format == merged) {
            ranges.last().length += to - from;
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = from;
        range.length = to - from;
        range.format = merged;
        ranges.append(range);
    }
}

} // namespace quillet::app
