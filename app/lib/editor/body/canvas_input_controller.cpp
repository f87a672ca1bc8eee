/*
 * Sits between the text item and the document of the rich canvas and decides what keys, input
 * method commits, clicks and clipboard content do. An event filter turns events into actions;
 * typing goes through shouldChangeText, whose false result means the input was already dealt with
 * here. Direct document edits run under an Editing guard, which also covers setting the selection,
 * and are followed by a rehighlight. Caret moves lead to refreshSlashPopup, which looks for a
 * slash or mention query on the caret's line, and a chosen row ends in applySlashSelection, which
 * replaces the matched range.
 */
#include "editor/body/canvas_input_controller.h"

#include "common/list_highlight.h"
#include "editor/body/attachment_stamp.h"
#include "editor/body/canvas_format_actions.h"
#include "editor/body/canvas_line_patterns.h"
#include "editor/body/canvas_slash_popup_placement.h"
#include "editor/body/canvas_slash_rows.h"
#include "editor/body/canvas_text_attributes.h"
#include "editor/body/rich_canvas_text_view.h"
#include "platform/clipboard.h"
#include "platform/haptics.h"
#include "store/app_store.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <quillet/canvas_formatter.h>
#include <quillet/item_location.h>
#include <unicode/regex.h>

namespace quillet::app {

namespace {

// A token takes one position in the text: this character, carrying the format from formatForToken.
// That is why offsets can step over a token like any letter, and why copying has to turn it back
// into markup.
constexpr char16_t tokenChar = 0xFFFC;
constexpr char16_t checkOpen = 0x2610;
constexpr char16_t checkDone = 0x2611;

QString qs(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Marks the controller's own edits, so the selection signals they cause do not refresh the popup
// halfway.
class Editing {
public:
    // A depth count rather than a flag, so nested guards work: the popup handlers stay quiet until
    // the outermost one is gone. The select() after an edit belongs inside the guard too, since it
    // raises the same signals.
    explicit Editing(int& depth) : depth_(depth) { ++depth_; }
    ~Editing() { --depth_; }
    Editing(const Editing&) = delete;
    Editing& operator=(const Editing&) = delete;

private:
    int& depth_;
};

QByteArray encodeImage(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the writer's own default in place. Failure comes back as an empty
    // array, which paste() tests before it uses the result.
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) return {};
    return bytes;
}

// JPEG has no transparency: transparent parts come out white, not black.
QImage opaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return image;
    QImage out(image.size(), QImage::Format_RGB32);
    // Set before painting, so both images have the same logical size. With a ratio of 2 on the
    // source alone, the picture would be drawn at half size in the corner.
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

icu::UnicodeString unicode(const QString& text) {
    // Both sides are UTF-16, so the match offsets ICU reports can be used directly as QString
    // indexes and added to a block's position.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QRectF enlarged(const QRectF& rect, double dx, double dy) { return rect.adjusted(-dx, -dy, dx, dy); }

// Ids listed here become tag tokens in applySlashSelection, and the same id is then reported
// through slashMetaApplied.
bool isTagCommand(const QString& id) {
    static const QStringList ids{"important", "penting", "urgent", "done",  "selesai", "waiting", "todo",
                                 "pin",       "note",    "catatan", "task", "archive", "arsip"};
    return ids.contains(id);
}

// The text that replaces the typed command. No value means the id is not line markup, and
// applySlashSelection goes on to the picker and tidy commands.
std::optional<QString> lineMarkup(const QString& id) {
    if (id == u"h1") return QStringLiteral("# ");
    if (id == u"h2") return QStringLiteral("## ");
    if (id == u"bullet") return QStringLiteral("• ");
    if (id == u"check") return QStringLiteral("☐ ");
    if (id == u"quote") return QStringLiteral("> ");
    if (id == u"divider" || id == u"garis") return QString(20, QChar(0x2500)) + u'\n';
    return std::nullopt;
}

} // namespace

CanvasInputController::CanvasInputController(QObject* parent) : QObject(parent) {}

CanvasInputController::~CanvasInputController() {
    cancelLongPress();
    if (textEdit_) textEdit_->removeEventFilter(this);
}

// --- Wiring --------------------------------------------------------------------------------------

void CanvasInputController::setEditor(RichCanvasTextView* editor) {
    if (editor_ == editor) return;
    if (editor_) disconnect(editor_, nullptr, this, nullptr);
    editor_ = editor;
    if (editor_) {
        // Changes made under the Editing guard are skipped here, so an edit that may alter the
        // query under the caret has to call refreshSlashPopup itself once the guard is gone.
        connect(editor_, &RichCanvasTextView::textViewDidChange, this, [this] {
            if (editing_ == 0) refreshSlashPopup();
        });
        connect(editor_, &RichCanvasTextView::focusedChanged, this, [this] {
            if (!editor_->focused()) hideSlashPopup();
        });
    }
    emit editorChanged();
}

void CanvasInputController::setTextEdit(QQuickItem* item) {
    if (textEdit_ == item) return;
    if (textEdit_) {
        textEdit_->removeEventFilter(this);
        disconnect(textEdit_, nullptr, this, nullptr);
    }
    if (scroller_) disconnect(scroller_, nullptr, this, nullptr);
    textEdit_ = item;
    scroller_ = item ? item->parentItem() : nullptr;
    if (textEdit_) {
        textEdit_->installEventFilter(this);
        // Right clicks reach the filter only when the item takes that button; the filter keeps
        // them from the item itself.
        textEdit_->setAcceptedMouseButtons(textEdit_->acceptedMouseButtons() | Qt::RightButton);
        // The item's own handlers (which hand the selection to the editor) run before these.
        connect(textEdit_, SIGNAL(cursorPositionChanged()), this, SLOT(refreshIfMoved()));
        // One caret move can raise several of these signals; refreshIfMoved compares revision and
        // range so that the repeats cost no second lookup.
        connect(textEdit_, SIGNAL(selectionStartChanged()), this, SLOT(refreshIfMoved()));
        connect(textEdit_, SIGNAL(selectionEndChanged()), this, SLOT(refreshIfMoved()));
    }
    // The text scrolls by moving the item's parent.
    if (scroller_) connect(scroller_, &QQuickItem::yChanged, this, &CanvasInputController::positionSlashPopup);
    emit textEditChanged();
}

void CanvasInputController::setContainer(QQuickItem* item) {
    if (container_ == item) return;
    if (container_) disconnect(container_, nullptr, this, nullptr);
    container_ = item;
    if (container_) {
        // The popup's rectangle is in the container's coordinates and is fitted to its size, so a
        // resize has to place it again.
        connect(container_, &QQuickItem::widthChanged, this, &CanvasInputController::positionSlashPopup);
        connect(container_, &QQuickItem::heightChanged, this, &CanvasInputController::positionSlashPopup);
    }
    emit containerChanged();
}

QTextDocument* CanvasInputController::document() const { return editor_ ? editor_->document() : nullptr; }

// Without a document this is 0, which keeps the clamps in the callers well formed: their upper
// bound is not below their lower one.
int CanvasInputController::textLength() const {
    const QTextDocument* doc = document();
    return doc ? doc->characterCount() - 1 : 0;
}

// The text item's own properties win when there is one, as the editor's copy is set separately.
// The two ends are sorted, so a selection dragged backwards still has start before end.
CanvasInputController::Range CanvasInputController::selection() const {
    if (textEdit_) {
        const int a = textEdit_->property("selectionStart").toInt();
        const int b = textEdit_->property("selectionEnd").toInt();
        return {std::min(a, b), std::max(a, b)};
    }
    if (!editor_) return {};
    return {editor_->selectionStart(), editor_->selectionEnd()};
}

void CanvasInputController::select(int start, int end) {
    if (!editor_) return;
    const int length = textLength();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    // The editor is told first, and the item is asked only if its range still differs. The
    // comparison sorts the ends, so a reversed range over the same text counts as equal and is not
    // selected again.
    editor_->setSelection(start, end);
    if (!textEdit_) return;
    const Range now = selection();
    if (now.start == std::min(start, end) && now.end == std::max(start, end)) return;
    QMetaObject::invokeMethod(textEdit_, "select", Q_ARG(int, start), Q_ARG(int, end));
}

// Null while there is no editor or the editor has no store, so callers of this and of the two
// lookups below test the result.
Clipboard* CanvasInputController::clipboard() const {
    return editor_ && editor_->store() ? editor_->store()->services().clipboard.get() : nullptr;
}

Haptics* CanvasInputController::haptics() const {
    return editor_ && editor_->store() ? editor_->store()->services().haptics.get() : nullptr;
}

Scheduler* CanvasInputController::scheduler() const {
    return editor_ && editor_->store() ? editor_->store()->services().scheduler.get() : nullptr;
}

void CanvasInputController::impact(bool medium) {
    if (Haptics* h = haptics()) h->impact(medium ? HapticStyle::medium : HapticStyle::light);
}

// --- Typing rules --------------------------------------------------------------------------------

bool CanvasInputController::shouldChangeText(int start, int length, const QString& replacement) {
    // True lets the text item type the replacement itself; false means it must not, because the
    // input has been used up. The order matters: an open list gets Return first, then the file
    // rule, then list continuation.
    if (!editor_ || !document()) return true;
    const bool lineBreak = replacement == u"\n";
    if (lineBreak && popupVisible_ && entries_.highlightedEntry()) {
        // Passed as a copy: applySlashSelection hides the popup, which empties entries_, before it
        // reads the entry.
        applySlashSelection(CanvasSlashEntry(*entries_.highlightedEntry()));
        return false;
    }
    // A space or Return typed without a selection finishes the word before it, so this is when a
    // file name is looked for. A Return that makes no file token still goes on to smartReturnRule.
    if ((lineBreak || replacement == u" ") && length == 0 && inlineFileRule(start, replacement)) return false;
    if (!lineBreak || length != 0) return true;
    return !smartReturnRule(start);
}

// Looks in the line's text before the caret for a file name, has the editor create an attachment
// for it, and swaps the name for a file token followed by the typed character. Any early false
// leaves the text as it was and lets the character be typed normally.
bool CanvasInputController::inlineFileRule(int start, const QString& replacement) {
    QTextDocument* doc = document();
    const QTextBlock block = doc->findBlock(start);
    const int lineStart = block.position();
    const QString prefix = block.text().left(start - lineStart);
    if (prefix.isEmpty()) return false;
    // Needs its own variable: an ICU matcher keeps a reference to its input instead of a copy, so
    // the string has to outlive the matcher.
    const icu::UnicodeString input = unicode(prefix);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(
        CanvasLinePatterns::pattern(CanvasLinePatterns::directFile).matcher(input, status));
    if (U_FAILURE(status) || !matcher->find()) return false;
    const int from = matcher->start(1, status);
    const int to = matcher->end(1, status);
    // ICU reports -1 for a group that took no part in the match, hence the test on from as well as
    // on the status.
    if (U_FAILURE(status) || from < 0) return false;
    const QString name = prefix.mid(from, to - from);
    const QString lowerName = name.toLower();
    if (lowerName.startsWith(u"http") || prefix.toLower().contains(QStringLiteral("://") + lowerName)) return false;
    if (!editor_->onCreateInlineFile) return false;
    const std::optional<Attachment> attachment = editor_->onCreateInlineFile(name);
    // The callback is outside code that may have detached the editor or its document, so both are
    // checked again before the edit.
    if (!attachment || !editor_ || !document()) return false;
    const CanvasToken token = CanvasToken::file(attachment->id, attachment->fileName);
    int caret = 0;
    {
        Editing editing(editing_);
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        // With the line at 40 and "a.pdf" at 4 to 9 in it, 44 to 49 is replaced by one token
        // character. The typed space then goes in at 45, because the item will not type it, and
        // the caret ends at 46.
        cursor.setPosition(lineStart + from);
        cursor.setPosition(lineStart + to, QTextCursor::KeepAnchor);
        cursor.insertText(QString(QChar(tokenChar)), editor_->formatForToken(token));
        cursor.insertText(replacement, CanvasTextAttributes::text());
        cursor.endEditBlock();
        editor_->endUndoStep();
        caret = cursor.position();
        select(caret, caret);
    }
    editor_->rehighlightPreservingSelection();
    impact(false);
    return true;
}

// Runs for Return without a selection. The formatter judges the line's content: it either
// continues the line with a prefix, clears a prefix that has nothing after it, or leaves the key
// to the text item.
bool CanvasInputController::smartReturnRule(int start) {
    QTextDocument* doc = document();
    const QTextBlock block = doc->findBlock(start);
    const int lineStart = block.position();
    QString content = block.text();
    while (content.endsWith(u'\r') || content.endsWith(u'\n')) content.chop(1);
    // Applies at the very end of the line only. A Return in the middle splits the line in the
    // ordinary way.
    if (start - lineStart != content.size()) return false;
    const SmartEnterAction action = QuilletCanvasFormatter::smartEnterAction(content.toStdString());
    int caret = 0;
    if (const auto* insert = std::get_if<SmartEnterAction::InsertPrefix>(&action.value())) {
        Editing editing(editing_);
        QTextCursor cursor(doc);
        cursor.setPosition(start);
        // The text goes in exactly as the formatter gives it. Returning true below stops the item
        // from adding its own newline, so any line break has to be part of this text.
        cursor.insertText(qs(insert->text), CanvasTextAttributes::text());
        caret = cursor.position();
        select(caret, caret);
    } else if (const auto* clear = std::get_if<SmartEnterAction::ClearEmptyPrefix>(&action.value())) {
        Editing editing(editing_);
        QTextCursor cursor(doc);
        cursor.setPosition(lineStart);
        // The length is in UTF-16 units, the same as document offsets, although the line was
        // handed over as UTF-8. The end is capped so the cursor is not sent past the text.
        cursor.setPosition(std::min(lineStart + static_cast<int>(clear->utf16Length), textLength()),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        caret = lineStart;
        select(caret, caret);
    } else {
        // Nothing was edited, so shouldChangeText answers true and the plain newline is typed.
        return false;
    }
    editor_->rehighlightPreservingSelection();
    refreshSlashPopup();
    return true;
}

// --- Edits ---------------------------------------------------------------------------------------

void CanvasInputController::insertToken(int start, int length, const CanvasToken& token) {
    // Replaces the range with a token and a space in one edit block. Start 5 and length 4 replace
    // 5 to 9: the token lands at 5, the space at 6 and the caret at 7.
    QTextDocument* doc = document();
    if (!doc) return;
    {
        Editing editing(editing_);
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        cursor.setPosition(std::clamp(start, 0, textLength()));
        cursor.setPosition(std::clamp(start + length, 0, textLength()), QTextCursor::KeepAnchor);
        cursor.insertText(QString(QChar(tokenChar)), editor_->formatForToken(token));
        // The space has the plain body format, so there is a character without the token's format
        // between the token and whatever is typed next.
        cursor.insertText(QStringLiteral(" "), CanvasTextAttributes::text());
        cursor.endEditBlock();
        editor_->endUndoStep();
        const int caret = cursor.position();
        select(caret, caret);
    }
    editor_->rehighlightPreservingSelection();
    impact(false);
}

void CanvasInputController::replacePlain(int start, int length, const QString& text) {
    // No Editing guard here, unlike the edits made with a cursor in this class, so the signals
    // this raises can reach refreshSlashPopup. The slash button depends on that: it inserts "/"
    // and does not open the list itself.
    if (editor_) editor_->replaceRangeWithPlain(text, start, length);
}

void CanvasInputController::insertMarkup(int start, int end, const QString& markup) {
    QTextDocument* doc = document();
    if (!doc) return;
    QString text = markup;
    // Pairs go first; replacing the lone carriage returns first would turn one "\r\n" into two
    // newlines. Afterwards the parser sees a single kind of line break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar(0x2028), u'\n');
    text.replace(QChar(0x2029), u'\n');
    std::vector<CanvasSegment> segments = QuilletCanvasFormatter::parseSegments(text.toStdString());
    // Takes the segments before they are inserted, so the loop below uses them as they stand after
    // this call.
    editor_->adoptPastedTokens(segments);
    const QTextCharFormat plain = CanvasTextAttributes::text();
    int caret = 0;
    {
        Editing editing(editing_);
        QTextCursor cursor(doc);
        // Removal and all pieces share one edit block, so a single undo brings back the text that
        // was replaced.
        cursor.beginEditBlock();
        cursor.setPosition(std::clamp(start, 0, textLength()));
        cursor.setPosition(std::clamp(end, 0, textLength()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        for (const CanvasSegment& segment : segments) {
            if (const auto* piece = std::get_if<std::string>(&segment.value))
                cursor.insertText(qs(*piece), plain);
            else
                cursor.insertText(QString(QChar(tokenChar)), editor_->formatForToken(std::get<CanvasToken>(segment.value)));
        }
        cursor.endEditBlock();
        editor_->endUndoStep();
        caret = cursor.position();
        select(caret, caret);
    }
    editor_->rehighlightPreservingSelection();
    // Called by hand because the guard held back the refresh while the text went in.
    refreshSlashPopup();
}

// --- Clipboard -----------------------------------------------------------------------------------

void CanvasInputController::paste() {
    // Tries three readings in turn: a picture, a maps location, then markup text. The first two
    // are handed to the editor's signals and leave the document untouched here; the last replaces
    // the selection.
    if (!editor_ || !document()) return;
    Clipboard* board = clipboard();
    if (!board) return;
    const QString text = board->text();
    const QMimeData* data = board->mimeData();
    // A picture is used only when the text beside it is blank, so content that offers both is
    // pasted as text.
    if (data && data->hasImage() && text.trimmed().isEmpty()) {
        const QImage image = board->image();
        if (!image.isNull()) {
            const Clock& clock = editor_->store()->services().clock;
            // JPEG is tried first, on a copy flattened onto white. If it cannot be written, PNG
            // gets the original image with its transparency. If both fail, the code goes on to the
            // text.
            const QByteArray jpeg = encodeImage(opaque(image), "jpeg", 88);
            if (!jpeg.isEmpty()) {
                emit editor_->pasteFile(jpeg, QStringLiteral("Paste_") + attachmentStamp(clock) + QStringLiteral(".jpg"), QStringLiteral("image/jpeg"));
                return;
            }
            const QByteArray png = encodeImage(image, "png", -1);
            if (!png.isEmpty()) {
                emit editor_->pasteFile(png, QStringLiteral("Paste_") + attachmentStamp(clock) + QStringLiteral(".png"), QStringLiteral("image/png"));
                return;
            }
        }
    }
    if (text.isEmpty()) return;
    if (const std::optional<ItemLocation> location = QuilletCanvasFormatter::parseMapsPaste(text.toStdString())) {
        emit editor_->pasteLocation(qs(location->label), qs(location->target));
        return;
    }
    const Range range = selection();
    insertMarkup(range.start, range.end, text);
}

// Reads the range back as markup, in effect the reverse of insertMarkup, so tokens survive copying
// and pasting. The ends may come in either order and are clamped to the text.
QString CanvasInputController::markupOf(int start, int end) const {
    const QTextDocument* doc = document();
    if (!doc || !editor_) return {};
    const int from = std::clamp(std::min(start, end), 0, textLength());
    const int to = std::clamp(std::max(start, end), 0, textLength());
    QString out;
    for (int i = from; i < to; ++i) {
        const QChar c = doc->characterAt(i);
        if (c == QChar(tokenChar)) {
            // The same character can also occur as ordinary text. Without a token behind it, it is
            // copied as it is.
            if (const auto token = editor_->tokenAt(i)) {
                out += qs(token->markdownString());
                continue;
            }
        }
        // QTextDocument ends its blocks with U+2029; other programs expect a newline.
        out += c == QChar::ParagraphSeparator ? QChar(u'\n') : c;
    }
    return out;
}

void CanvasInputController::copy() {
    const Range range = selection();
    Clipboard* board = clipboard();
    if (range.start == range.end || !board) return;
    board->setText(markupOf(range.start, range.end));
}

void CanvasInputController::cut() {
    const Range range = selection();
    // The clipboard is checked before anything is removed, because copy() does nothing without one
    // and the text would be lost. For the same reason copy() runs before the removal.
    if (range.start == range.end || !clipboard() || !document()) return;
    copy();
    {
        Editing editing(editing_);
        QTextCursor cursor(document());
        cursor.setPosition(range.start);
        cursor.setPosition(range.end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        select(range.start, range.start);
    }
    editor_->rehighlightPreservingSelection();
    refreshSlashPopup();
}

void CanvasInputController::selectAll() { select(0, textLength()); }

// --- Pointer -------------------------------------------------------------------------------------

int CanvasInputController::positionAt(QPointF point) const {
    // Stays -1 when there is no item to ask; candidates() drops negative positions.
    int position = -1;
    if (textEdit_)
        QMetaObject::invokeMethod(textEdit_, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, point.x()),
                                  Q_ARG(qreal, point.y()));
    return position;
}

QRectF CanvasInputController::positionToRectangle(int position) const {
    QRectF rect;
    if (textEdit_)
        QMetaObject::invokeMethod(textEdit_, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, position));
    return rect;
}

QRectF CanvasInputController::characterRect(int position) const {
    const QRectF from = positionToRectangle(position);
    const QRectF to = positionToRectangle(position + 1);
    // A character that ends a wrapped line has no right edge on its own line. A picture's
    // caret rectangles differ in height, so the line is told by overlap, not by equal tops.
    if (to.top() >= from.bottom() || from.top() >= to.bottom()) return {from.left(), from.top(), 0, from.height()};
    // The two caret rectangles mark the edges of the character. Carets at x 30 and 42 give a box
    // from 30 to 42, and taking the minimum and maximum keeps the width positive where text runs
    // right to left.
    return QRectF(QPointF(std::min(from.left(), to.left()), std::min(from.top(), to.top())),
                  QPointF(std::max(from.left(), to.left()), std::max(from.bottom(), to.bottom())));
}

int CanvasInputController::closestPosition(QPointF point) const {
    // The field answers a point above the first line with the start of the text and one below
    // the last line with its end; the closest position lies on that line, under the point.
    const QRectF first = positionToRectangle(0);
    const QRectF last = positionToRectangle(textLength());
    // Only y is moved, to the middle of the nearest line. With the first line from 8 to 28, a
    // point at y 2 is looked up at 18 with its x unchanged.
    if (point.y() < first.top()) point.setY(first.center().y());
    else if (point.y() >= last.bottom()) point.setY(last.center().y());
    return positionAt(point);
}

std::vector<int> CanvasInputController::candidates(QPointF point) const {
    const int length = textLength();
    const int c = closestPosition(point);
    std::vector<int> out;
    // A position is a gap between characters. A tap on the left half of character 7 gives 7, and
    // one on its right half gives 8, so the character before the gap has to be tried too. At the
    // end of the text only that one is left.
    for (const int at : {c, c - 1})
        if (at >= 0 && at < length) out.push_back(at);
    return out;
}

void CanvasInputController::handleTap(QPointF point) {
    // Tokens are tried first, then check marks, then web addresses, and the first that fits ends
    // the tap.
    if (!editor_ || !document() || textLength() <= 0) return;
    const std::vector<int> at = candidates(point);
    for (const int position : at) {
        const std::optional<CanvasToken> token = editor_->tokenAt(position);
        if (!token) continue;
        const CanvasToken::Kind kind = token->kind();
        // Tags and goals have no tap action; skipping them lets the other candidate and the later
        // checks have their turn.
        if (kind == CanvasToken::Kind::tag || kind == CanvasToken::Kind::goal) continue;
        // The closest position can be far from the point, as when the blank area beside a short
        // line is tapped. The box, widened by 16 and 10 for imprecise taps, rules that out.
        if (!enlarged(characterRect(position), 16, 10).contains(point)) continue;
        impact(false);
        if (const auto* person = std::get_if<CanvasToken::Person>(&token->value))
            emit editor_->tapPerson(qs(person->personId), qs(person->name));
        else if (const auto* place = std::get_if<CanvasToken::Location>(&token->value))
            emit editor_->tapLocation(qs(place->label), qs(place->target));
        else if (const auto* file = std::get_if<CanvasToken::File>(&token->value))
            emit editor_->tapAttachment(qs(file->attachmentId));
        return;
    }
    QTextDocument* doc = document();
    for (const int position : at) {
        const QChar mark = doc->characterAt(position);
        if (mark != QChar(checkOpen) && mark != QChar(checkDone)) continue;
        if (!enlarged(characterRect(position), 18, 12).contains(point)) continue;
        {
            Editing editing(editing_);
            // The text field has already moved the caret for this click. Since one character
            // replaces another, the offsets saved here still fit and are put back after the swap.
            const Range before = selection();
            QTextCursor cursor(doc);
            cursor.setPosition(position);
            cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
            cursor.insertText(QString(QChar(mark == QChar(checkOpen) ? checkDone : checkOpen)),
                              CanvasTextAttributes::text());
            select(before.start, before.end);
        }
        editor_->rehighlightPreservingSelection();
        impact(false);
        return;
    }
    if (at.empty()) return;
    const QTextBlock block = doc->findBlock(at.front());
    const QString line = block.text();
    const int offset = at.front() - block.position();
    const icu::UnicodeString input = unicode(line);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(CanvasLinePatterns::pattern(CanvasLinePatterns::url).matcher(input, status));
    if (U_FAILURE(status)) return;
    while (matcher->find()) {
        const int from = matcher->start(status);
        const int to = matcher->end(status);
        if (U_FAILURE(status)) return;
        // The end is exclusive: a match from 4 to 24 takes offsets 4 to 23. Other matches on the
        // line are passed over until one covers the tap.
        if (offset < from || offset >= to) continue;
        const QUrl url(line.mid(from, to - from), QUrl::StrictMode);
        // Having matched the pattern is not enough: the address must also parse strictly and have
        // both a scheme and a host, or the search goes on.
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) continue;
        emit editor_->tapURL(url);
        return;
    }
}

bool CanvasInputController::handleLongPress(QPointF point) {
    // Person tokens alone answer a long press. False tells the right-click path to show the edit
    // menu instead.
    if (!editor_ || !document() || textLength() <= 0) return false;
    for (const int position : candidates(point)) {
        const std::optional<CanvasToken> token = editor_->tokenAt(position);
        const auto* person = token ? std::get_if<CanvasToken::Person>(&token->value) : nullptr;
        if (!person) continue;
        impact(true);
        emit editor_->longPressPerson(position, qs(person->personId), qs(person->name));
        return true;
    }
    return false;
}

void CanvasInputController::cancelLongPress() {
    // An id of 0 means nothing is scheduled, so this may be called at any time. The id is cleared
    // even when the scheduler can no longer be reached.
    if (longPressTimer_ == 0) return;
    if (Scheduler* s = scheduler()) s->cancel(longPressTimer_);
    longPressTimer_ = 0;
}

bool CanvasInputController::mouseEvent(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Left-button events return false so the text field goes on placing the caret and selecting;
    // the tap and the long press are only observed alongside. True keeps an event from the item.
    const QPointF point = mouse->position();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::RightButton) {
            // A right click is the desktop's long press: the person's menu, else the edit menu.
            if (!handleLongPress(point)) emit contextMenuRequested(point);
            return true;
        }
        if (mouse->button() != Qt::LeftButton) return false;
        cancelLongPress();
        pressActive_ = true;
        longPressDone_ = false;
        pressPoint_ = point;
        if (Scheduler* s = scheduler()) {
            // The controller may be destroyed before the timer fires, so the callback holds a
            // guarded pointer and tests it first.
            QPointer<CanvasInputController> self(this);
            longPressTimer_ = s->schedule(longPressMs, [self] {
                if (!self) return;
                self->longPressTimer_ = 0;
                if (!self->pressActive_) return;
                // Once held this long the press is no tap, whatever it found.
                self->longPressDone_ = true;
                self->handleLongPress(self->pressPoint_);
            });
        }
        return false;
    case QEvent::MouseMove:
        // Movement beyond the platform's drag distance makes this a selection drag. Clearing
        // pressActive_ rules out the tap on release as well as the long press.
        if (pressActive_
            && (point - pressPoint_).manhattanLength() > QGuiApplication::styleHints()->startDragDistance()) {
            pressActive_ = false;
            cancelLongPress();
        }
        return false;
    case QEvent::MouseButtonRelease:
        // The press was kept from the item, so its release is kept too and the item does not see
        // half a click.
        if (mouse->button() == Qt::RightButton) return true;
        if (mouse->button() != Qt::LeftButton) return false;
        cancelLongPress();
        if (pressActive_ && !longPressDone_) {
            // After the text field has placed the caret for this click.
            QPointer<CanvasInputController> self(this);
            // Queued to run once this release has been fully delivered. By then the object may be
            // gone, hence the guarded pointer here as well.
            QMetaObject::invokeMethod(
                this, [self, point] { if (self) self->handleTap(point); }, Qt::QueuedConnection);
        }
        pressActive_ = false;
        return false;
    default: return false;
    }
}

// --- Keys ----------------------------------------------------------------------------------------

CanvasInputController::KeyAction CanvasInputController::keyAction(const QKeyEvent* event) const {
    // Classifies a key without changing any state, because it is asked twice for one key: at
    // ShortcutOverride and again at KeyPress. The keypad and group flags are dropped so that exact
    // comparisons such as Ctrl+Enter also hold for the keypad's Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const bool plainish = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift is not part of the test, so Shift+Return is a newline as well; keyPress treats it
    // separately.
    if (enter && plainish) return KeyAction::newline;
    if (enter && mods == Qt::ControlModifier) return KeyAction::tick;
    if (event->key() == Qt::Key_Space && plainish && !(mods & Qt::ShiftModifier)) return KeyAction::space;
    if (event->matches(QKeySequence::Paste) || (event->key() == Qt::Key_Insert && mods == Qt::ShiftModifier))
        return KeyAction::paste;
    if (event->matches(QKeySequence::Copy)) return KeyAction::copy;
    if (event->matches(QKeySequence::Cut)) return KeyAction::cut;
    if (event->matches(QKeySequence::Bold) || (event->key() == Qt::Key_B && mods == Qt::ControlModifier))
        return KeyAction::bold;
    if (event->matches(QKeySequence::Italic) || (event->key() == Qt::Key_I && mods == Qt::ControlModifier))
        return KeyAction::italic;
    if (popupVisible_) {
        // While the list is open it takes the keys that choose from it; the body keeps the caret.
        if (event->key() == Qt::Key_Escape) return KeyAction::escape;
        if (event->key() == Qt::Key_Tab && mods == Qt::NoModifier) return KeyAction::apply;
        if (ListHighlight::moveOf(event->key(), event->modifiers(), true) != ListHighlight::Move::none)
            return KeyAction::move;
    }
    return KeyAction::none;
}

bool CanvasInputController::keyPress(QKeyEvent* event) {
    const KeyAction action = keyAction(event);
    // Taken before the action runs, as the range that a newline or space is about to replace.
    const Range range = selection();
    switch (action) {
    case KeyAction::none: return false;
    case KeyAction::newline:
        // Return held after its press chose from the list types nothing: the press was the action.
        if (!event->isAutoRepeat()) returnChose_ = popupVisible_ && entries_.highlightedEntry();
        else if (returnChose_) break;
        // Whether the list was open is noted above, before this call can close it. A plain Return
        // that may proceed goes back to the item by returning false; with Shift the newline is
        // inserted here and the key is consumed.
        if (shouldChangeText(range.start, range.end - range.start, QStringLiteral("\n"))) {
            // Shift+Return would give a line separator inside the line; it breaks the line instead.
            if (!(event->modifiers() & Qt::ShiftModifier)) return false;
            replacePlain(range.start, range.end - range.start, QStringLiteral("\n"));
        }
        break;
    case KeyAction::space:
        // A space that no rule used is left for the item to type. Otherwise the file rule has
        // inserted it already.
        if (shouldChangeText(range.start, range.end - range.start, QStringLiteral(" "))) return false;
        break;
    case KeyAction::paste: paste(); break;
    case KeyAction::copy: copy(); break;
    case KeyAction::cut: cut(); break;
    case KeyAction::bold: applyFormatButton(QStringLiteral("bold")); break;
    case KeyAction::italic: applyFormatButton(QStringLiteral("italic")); break;
    case KeyAction::tick: toggleCheckbox(); break;
    case KeyAction::escape: hideSlashPopup(); break;
    case KeyAction::move: {
        const auto move = ListHighlight::moveOf(event->key(), event->modifiers(), true);
        entries_.setHighlightedRow(ListHighlight::moved(entries_.highlightedRow(), entries_.rowCount(), move,
                                                        CanvasSlashPopupPlacement::maxVisibleRows));
        break;
    }
    case KeyAction::apply:
        // Without a highlighted row nothing is applied, but Tab is still consumed, so it does not
        // reach the body while the list is open.
        if (const CanvasSlashEntry* entry = entries_.highlightedEntry())
            applySlashSelection(CanvasSlashEntry(*entry));
        break;
    }
    // Reached by the actions dealt with here. Accepting the event and returning true keeps the
    // item from acting on the key a second time.
    event->accept();
    return true;
}

bool CanvasInputController::inputMethod(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    // On-screen keyboards may commit a space or newline this way instead of sending a key press,
    // so the typing rules are applied here too. Composition in progress and commits that replace
    // earlier text are left to the item.
    if (!event->preeditString().isEmpty() || event->replacementLength() != 0) return false;
    if (commit != u" " && commit != u"\n") return false;
    const Range range = selection();
    if (shouldChangeText(range.start, range.end - range.start, commit)) return false;
    event->accept();
    return true;
}

bool CanvasInputController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != textEdit_ || !editor_) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        const KeyAction action = keyAction(key);
        // Newline and space are not claimed at this stage; the KeyPress that follows decides about
        // them. Accepting the other actions makes Qt deliver them as key presses instead of
        // running a shortcut.
        if (action == KeyAction::none || action == KeyAction::newline || action == KeyAction::space) return false;
        // Ours before any window shortcut (the cover's Escape among them).
        key->accept();
        return true;
    }
    case QEvent::KeyPress: return keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod: return inputMethod(static_cast<QInputMethodEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: return mouseEvent(event);
    default: return false;
    }
}

// --- Slash and mention popup ---------------------------------------------------------------------

void CanvasInputController::refreshIfMoved() {
    if (editing_ > 0 || !document()) return;
    const Range range = selection();
    // The revision is part of the key because an edit can change the query while the caret's
    // offsets stay the same.
    const RefreshKey key{document()->revision(), range.start, range.end};
    if (key == lastRefresh_) return;
    refreshSlashPopup();
}

void CanvasInputController::refreshSlashPopup() {
    QTextDocument* doc = document();
    if (!doc || !editor_->focused()) {
        hideSlashPopup();
        return;
    }
    const Range range = selection();
    // Recorded before the query is looked up, so every outcome below counts as done for this
    // revision and range, including a hidden popup.
    lastRefresh_ = {doc->revision(), range.start, range.end};
    if (range.start != range.end) {
        hideSlashPopup();
        return;
    }
    // Both triggers live on the caret's line; the line alone is enough and stays cheap.
    const QTextBlock block = doc->findBlock(range.start);
    const std::string line = block.text().toStdString();
    // The formatter works on the line alone, so the caret is given relative to it: a caret at 108
    // in a block that starts at 100 becomes 8.
    const std::int64_t local = range.start - block.position();
    std::vector<CanvasSlashEntry> rows;
    // A slash query takes precedence; mentions are looked for only when there is none.
    std::optional<SlashQueryMatch> match = QuilletCanvasFormatter::slashQuery(line, local);
    if (match) {
        rows = CanvasSlashRows::slash(qs(match->query), editor_->goals());
    } else if ((match = QuilletCanvasFormatter::mentionQuery(line, local))) {
        // The query comes lower-cased; the picker row keeps it as typed, the name a new person gets.
        const QString typed = block.text().mid(qsizetype(match->utf16Location + 1), qsizetype(match->utf16Length - 1));
        rows = CanvasSlashRows::mention(typed, editor_->people(), editor_->appleContacts(), &phoneDisplay_);
    }
    // A query that yields no rows closes the list too, so an empty popup is not shown.
    if (!match || rows.empty()) {
        hideSlashPopup();
        return;
    }
    // From here on the match is in document offsets: location 5 in a block at 100 becomes 105.
    // This has to follow the mention lookup above, which still cuts the typed name out of the
    // line.
    match->utf16Location += block.position();
    activeSlashMatch_ = match;
    entries_.setEntries(std::move(rows));
    // Made visible before it is placed, because positionSlashPopup returns early while hidden. The
    // rows are set earlier still, as their number decides the size.
    setPopupVisible(true);
    positionSlashPopup();
}

void CanvasInputController::hideSlashPopup() {
    // Harmless to repeat: the rows are reset only if there are some, and the signal is sent only
    // when visibility changes. Dropping the match means a later applySlashSelection falls back to
    // the selection.
    activeSlashMatch_.reset();
    if (!entries_.isEmpty()) entries_.setEntries({});
    setPopupVisible(false);
}

void CanvasInputController::setPopupVisible(bool visible) {
    if (popupVisible_ == visible) return;
    popupVisible_ = visible;
    emit popupVisibleChanged();
}

void CanvasInputController::positionSlashPopup() {
    if (!popupVisible_ || !textEdit_ || !container_) return;
    const Range range = selection();
    // The text item reports the caret in its own coordinates. Mapping into the container takes in
    // the scroll offset, which is why a scroll calls this again.
    const QRectF caret = textEdit_->mapRectToItem(container_, positionToRectangle(range.start));
    const QRectF rect = CanvasSlashPopupPlacement::place(caret, container_->size(), entries_.rowCount());
    if (rect == popupRect_) return;
    popupRect_ = rect;
    emit popupRectChanged();
}

void CanvasInputController::applySlashRow(int row) {
    const auto& rows = entries_.entries();
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    // A copy, since hiding the popup empties the list that this element belongs to.
    const CanvasSlashEntry entry = rows[static_cast<std::size_t>(row)];
    applySlashSelection(entry);
}

void CanvasInputController::applySlashSelection(const CanvasSlashEntry& entry) {
    if (!editor_ || !document()) return;
    int start = 0;
    int length = 0;
    // The match covers what was typed to open the list, so replacing it removes the query along
    // with its trigger. Without a match the current selection is replaced instead.
    if (activeSlashMatch_) {
        start = static_cast<int>(activeSlashMatch_->utf16Location);
        length = static_cast<int>(activeSlashMatch_->utf16Length);
    } else {
        const Range range = selection();
        start = range.start;
        length = range.end - range.start;
    }
    // Comes after start and length are read, since hiding resets the match.
    hideSlashPopup();
    // The edits, callbacks and signals below run outside code that may destroy the editor, so the
    // pointer is tested again before later uses.
    QPointer<RichCanvasTextView> editor(editor_);

    if (entry.person) {
        insertToken(start, length, CanvasToken::person(entry.person->id, entry.person->name));
        return;
    }
    if (entry.appleContact) {
        // A contact first has to become a person, whose id the token stores. If that fails, the
        // typed query stays in the text.
        const std::optional<Person> person =
            editor->onPromoteAppleContact ? editor->onPromoteAppleContact(*entry.appleContact) : std::nullopt;
        if (!person || !editor) return;
        insertToken(start, length, CanvasToken::person(person->id, person->name));
        return;
    }
    static const QString pickerPrefix = QStringLiteral("person_picker:");
    if (entry.id.startsWith(pickerPrefix)) {
        // The typed command is removed before the picker is requested. What follows the prefix in
        // the id is the name to start with: "person_picker:sam" asks for "sam".
        replacePlain(start, length, QString());
        if (editor) emit editor->requestPersonPicker(entry.id.mid(pickerPrefix.size()));
        return;
    }
    if (entry.goal) {
        insertToken(start, length, CanvasToken::goal(entry.goal->id, entry.goal->title));
        if (editor) emit editor->slashMetaApplied(QStringLiteral("goal"), qs(entry.goal->id));
        return;
    }
    if (isTagCommand(entry.id)) {
        insertToken(start, length, CanvasToken::tag(entry.id.toStdString()));
        if (editor) emit editor->slashMetaApplied(entry.id, QVariant());
        return;
    }
    if (const std::optional<QString> markup = lineMarkup(entry.id)) {
        replacePlain(start, length, *markup);
        return;
    }
    // The remaining commands leave no text behind: the query is removed, then the editor is asked
    // to act. An id that matches none of them changes nothing, though the popup has already
    // closed.
    const QString& id = entry.id;
    if (id == u"file") {
        replacePlain(start, length, QString());
        if (editor) emit editor->requestFilePicker();
    } else if (id == u"location" || id == u"lokasi") {
        replacePlain(start, length, QString());
        if (editor) emit editor->requestLocationPicker();
    } else if (id == u"contact" || id == u"kontak") {
        replacePlain(start, length, QString());
        if (editor) emit editor->requestPersonPicker(QString());
    } else if (id == u"tidy" || id == u"rapi") {
        replacePlain(start, length, QString());
        if (editor) editor->autoFormat();
    }
}

// --- Accessory bar -------------------------------------------------------------------------------

void CanvasInputController::applyFormatButton(const QString& key) {
    if (!editor_ || !document()) return;
    const Range range = selection();
    if (key == u"slash") {
        bool bare = range.start == 0;
        if (!bare) {
            // A slash in the middle of a word gets a space in front: "abc" becomes "abc /". After
            // white space it goes in bare, and so it does at a line start, where the character
            // before is the paragraph separator. Half of a surrogate pair, as at the end of an
            // emoji, counts the same.
            const QChar before = document()->characterAt(range.start - 1);
            bare = before.isSpace() || before.isSurrogate();
        }
        replacePlain(range.start, range.end - range.start, bare ? QStringLiteral("/") : QStringLiteral(" /"));
    } else if (key == u"attach") {
        hideSlashPopup();
        emit editor_->requestFilePicker();
    } else if (key == u"lokasi") {
        hideSlashPopup();
        emit editor_->requestLocationPicker();
    } else if (key == u"kontak") {
        hideSlashPopup();
        emit editor_->requestPersonPicker(QString());
    } else if (key == u"check") {
        toggleLinePrefix(QStringLiteral("☐ "));
    } else if (key == u"bullet") {
        toggleLinePrefix(QStringLiteral("• "));
    } else if (key == u"h2") {
        toggleLinePrefix(QStringLiteral("## "));
    } else if (key == u"bold") {
        wrapSelection(QStringLiteral("**"), QStringLiteral("**"));
    } else if (key == u"italic") {
        wrapSelection(QStringLiteral("*"), QStringLiteral("*"));
    } else if (key == u"code") {
        wrapSelection(QStringLiteral("`"), QStringLiteral("`"));
    } else if (key == u"rapi") {
        editor_->autoFormat();
    }
}

void CanvasInputController::toggleLinePrefix(const QString& prefix) {
    if (!editor_ || !document()) return;
    {
        Editing editing(editing_);
        // The start of the selection picks the line, so a selection over several lines changes the
        // first one. Afterwards a lone caret remains.
        const int caret = CanvasFormatActions::toggleLinePrefix(*document(), selection().start, prefix);
        select(caret, caret);
    }
    editor_->rehighlightPreservingSelection();
}

void CanvasInputController::toggleCheckbox() {
    if (!editor_ || !document()) return;
    {
        Editing editing(editing_);
        const Range before = selection();
        // On a line that is not a checklist item this leaves before the rehighlight and the haptic
        // tap, as nothing changed.
        if (!CanvasFormatActions::toggleCheckbox(*document(), before.start)) return;
        select(before.start, before.end);
    }
    editor_->rehighlightPreservingSelection();
    impact(false);
}

void CanvasInputController::wrapSelection(const QString& prefix, const QString& suffix) {
    if (!editor_ || !document()) return;
    {
        Editing editing(editing_);
        const Range range = selection();
        // The returned range covers the same content, so formats can be stacked: bold and then
        // italic on "word" gives "**word**" and then "***word***", with "word" still selected.
        const CanvasFormatActions::Selection after =
            CanvasFormatActions::wrapSelection(*document(), range.start, range.end, prefix, suffix);
        select(after.start, after.end);
    }
    editor_->rehighlightPreservingSelection();
}

void CanvasInputController::dismissKeyboard() {
    // Closed here rather than left to a focus change, since the signal below merely asks for the
    // keyboard to go away.
    hideSlashPopup();
    emit keyboardDismissRequested();
}

} // namespace quillet::app
