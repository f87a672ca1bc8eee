#include "editor/body/rich_canvas_text_view.h"

#include "editor/body/canvas_editor_lists.h"
#include "editor/body/canvas_fonts.h"
#include "editor/body/canvas_line_highlighter.h"
#include "editor/body/canvas_text_attributes.h"
#include "editor/body/caret_mapping.h"
#include "editor/body/inline_token_attachment.h"
#include "editor/body/inline_token_image_provider.h"
#include "platform/haptics.h"
#include "store/conversions.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

#include <map>
#include <quillet/canvas_formatter.h>

namespace quillet::app {

namespace {

constexpr char16_t tokenChar = 0xFFFC;
// Above this many characters the text field builds only the lines in view, as it does for a text
// set through its own property (Qt's threshold for that).
constexpr int largeTextCharacters = 10000;

QString fromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Counts the editor's own changes to the document, so they are not taken for the user's.
class OwnEdit {
public:
    explicit OwnEdit(int& depth) : depth_(depth) { ++depth_; }
    ~OwnEdit() { --depth_; }
    OwnEdit(const OwnEdit&) = delete;
    OwnEdit& operator=(const OwnEdit&) = delete;

private:
    int& depth_;
};

} // namespace

RichCanvasTextView::RichCanvasTextView(QObject* parent) : QObject(parent) {
    if (qGuiApp) devicePixelRatio_ = qGuiApp->devicePixelRatio();
}

RichCanvasTextView::~RichCanvasTextView() { detach(); }

void RichCanvasTextView::detach() {
    if (!document_) return;
    // The highlighter clears its formats from the document as it goes; that is no edit.
    disconnect(document_, nullptr, this, nullptr);
    disconnect(document_->documentLayout(), nullptr, this, nullptr);
    document_->setResourceProvider({});
    highlighter_.reset();
}

void RichCanvasTextView::attach(QQuickTextDocument* document) {
    if (!document) return;
    // The pictures are the document's own (placeVisiblePictures); one not placed yet is still found
    // by the text field through the engine's image provider.
    if (QQmlEngine* engine = qmlEngine(this) ? qmlEngine(this) : qmlEngine(document->parent()))
        InlineTokenImageProvider::installInto(*engine);
    attach(document->textDocument());
    textItem_ = qobject_cast<QQuickItem*>(document->parent());
    if (textItem_)
        windowChange_ = connect(textItem_, &QQuickItem::windowChanged, this, &RichCanvasTextView::followWindow);
    followWindow();
    followTextLength();
}

// The text field decides to draw only the lines in view when its text property is set, which
// the editor never does; the same rule is applied here to the document as it grows and shrinks.
void RichCanvasTextView::followTextLength() {
    if (!textItem_ || !document_) return;
    const bool large = document_->characterCount() > largeTextCharacters;
    if (textItem_->flags().testFlag(QQuickItem::ItemObservesViewport) == large) return;
    textItem_->setFlag(QQuickItem::ItemObservesViewport, large);
    // Lines already built for the whole text, or from the view on, are built again under the new rule.
    QMetaObject::invokeMethod(textItem_, "updateWholeDocument");
}

void RichCanvasTextView::attach(QTextDocument* document) {
    detach();
    tokenFormats_.clear();
    pictures_.clear();
    placed_.clear();
    picturesDue_ = true;
    QObject::disconnect(windowChange_);
    QObject::disconnect(beforeFrame_);
    textItem_ = nullptr;
    document_ = document;
    if (!document_) return;
    // Any other document asks for a picture when it first draws it.
    document_->setResourceProvider([view = QPointer<RichCanvasTextView>(this)](const QUrl& name) {
        return view ? view->picture(name) : QVariant();
    });
    document_->setDefaultFont(CanvasFonts::base());
    document_->setDocumentMargin(0);
    // A document without a layout reports no contentsChange, which the styling and the edit cycle
    // listen to.
    // A reflow moves lines into and out of view.
    connect(document_->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { picturesDue_ = true; });
    // The load below replaces any text. Removed first, the new highlighter starts on an empty
    // document and styles the load as it goes in; on a document with text it would ignore
    // changes until it restyles everything on a later turn.
    if (!document_->isEmpty()) {
        QTextCursor all(document_);
        all.select(QTextCursor::Document);
        all.removeSelectedText();
    }
    highlighter_ = std::make_unique<CanvasLineHighlighter>(document_);
    selection_ = QTextCursor(document_);
    connect(document_, &QTextDocument::contentsChange, this, &RichCanvasTextView::onContentsChange);
    connect(document_, &QTextDocument::contentsChanged, this, &RichCanvasTextView::onContentsChanged);
    connect(document_, &QTextDocument::contentsChanged, this, &RichCanvasTextView::followTextLength);
    // Styled and laid out once, as it goes in.
    loadMarkdown(markdownText_);
}

QTextCharFormat RichCanvasTextView::defaultTextAttributes() { return CanvasTextAttributes::text(); }

int RichCanvasTextView::textLength() const { return document_ ? document_->characterCount() - 1 : 0; }

// --- Markdown in and out -------------------------------------------------------------------------

void RichCanvasTextView::loadMarkdown(const QString& markdown) {
    lastEmittedMarkdown_ = markdown;
    if (document_) replaceAll(markdown, false);
    setBodyEmpty(markdown.isEmpty());
}

void RichCanvasTextView::replaceAll(const QString& markdown, bool undoable) {
    OwnEdit own(ownEdits_);
    const std::vector<CanvasSegment> segments = QuilletCanvasFormatter::parseSegments(markdown.toStdString());
    const QTextCharFormat text = CanvasTextAttributes::text();
    const QTextBlockFormat block = CanvasTextAttributes::block();
    // The whole text goes in with one insertion, every token as a U+FFFC in the text format; the
    // tokens then get their own formats. Far fewer document operations than inserting piece by
    // piece, with the same characters and formats.
    QString plain;
    plain.reserve(markdown.size());
    std::vector<std::pair<int, QTextCharFormat>> tokens;
    for (const CanvasSegment& segment : segments) {
        if (const auto* piece = std::get_if<std::string>(&segment.value)) {
            plain += fromStd(*piece);
        } else {
            tokens.emplace_back(static_cast<int>(plain.size()), tokenFormat(std::get<CanvasToken>(segment.value)));
            plain += QChar{tokenChar};
        }
    }

    if (!undoable) document_->setUndoRedoEnabled(false);
    std::optional<CanvasLineHighlighter::Bulk> bulk;
    if (highlighter_) bulk.emplace(*highlighter_);
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(text);
    cursor.insertText(plain, text);
    if (!tokens.empty()) {
        // Line breaks (CR LF counts as one) shift document positions against the text's.
        int offset = 0;
        int scanned = 0;
        for (const auto& [at, format] : tokens) {
            for (; scanned < at; ++scanned)
                if (plain[scanned] == u'\r' && scanned + 1 < plain.size() && plain[scanned + 1] == u'\n') ++offset;
            cursor.setPosition(at - offset);
            cursor.setPosition(at - offset + 1, QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    cursor.endEditBlock();
    if (!undoable) document_->setUndoRedoEnabled(true);
}

QString RichCanvasTextView::serializeMarkdown() const {
    QString out;
    if (!document_) return out;
    out.reserve(document_->characterCount());
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        if (block != document_->begin()) out += u'\n';
        const QString text = block.text();
        if (!text.contains(tokenChar)) {
            out += text;
            continue;
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString piece = fragment.text();
            const QTextCharFormat format = fragment.charFormat();
            if (!piece.contains(tokenChar) || !InlineTokenAttachment::tokenOf(format)) {
                out += piece;
                continue;
            }
            const QString markup = InlineTokenAttachment::markdownOf(format);
            for (const QChar c : piece) {
                if (c == tokenChar) out += markup;
                else out += c;
            }
        }
    }
    return out;
}

void RichCanvasTextView::emitMarkdownChange() { publish(serializeMarkdown()); }

void RichCanvasTextView::publish(const QString& markdown) {
    lastEmittedMarkdown_ = markdown;
    setBodyEmpty(markdown.isEmpty());
    isUpdatingFromEditor_ = true;
    emit markdownEdited(markdown);
    isUpdatingFromEditor_ = false;
}

// --- Tokens --------------------------------------------------------------------------------------

QTextCharFormat RichCanvasTextView::tokenFormat(const CanvasToken& token) {
    const QString markup = fromStd(token.markdownString());
    auto found = tokenFormats_.constFind(markup);
    if (found != tokenFormats_.constEnd()) return *found;
    InlineTokenAttachment attachment(token);
    attachment.measure(CanvasFonts::base());
    const QString name = InlineTokenImageProvider::resourceName(token);
    const QTextCharFormat format = attachment.charFormat(name, CanvasTextAttributes::text());
    tokenFormats_.insert(markup, format);
    return format;
}

// The text field would load a picture it does not find in the document the first time it draws
// it: on its render thread, into the picture cache of that thread, which then starts timers on a
// thread that has gone by the time the editor closes or the app quits. So before each frame the
// pictures of the lines the text field is about to draw (those in view, for a large text, and a
// view's height around them) are drawn here, on the thread that owns the document, and handed to
// the document: a picture is drawn only once it comes near the view, as the text field did.
void RichCanvasTextView::placeVisiblePictures() {
    if (!document_ || !textItem_ || tokenFormats_.isEmpty()) return;
    // Every frame asks; only a change of the text, its layout or the view gives new lines to draw.
    const bool large = textItem_->flags().testFlag(QQuickItem::ItemObservesViewport);
    const QRectF view = large ? textItem_->clipRect() : QRectF();
    if (!picturesDue_ && view == placedView_) return;
    picturesDue_ = false;
    placedView_ = view;
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    QTextBlock block = document_->firstBlock();
    QTextBlock last = document_->lastBlock();
    if (large) {
        const QPointF origin(textItem_->property("leftPadding").toReal(), textItem_->property("topPadding").toReal());
        const qreal reach = std::max<qreal>(view.height(), 1);
        const QPointF top = QPointF(0, view.top() - reach) - origin;
        const QPointF bottom = QPointF(0, view.bottom() + reach) - origin;
        block = document_->findBlock(std::max(0, layout->hitTest(top, Qt::FuzzyHit)));
        last = document_->findBlock(std::max(0, layout->hitTest(bottom, Qt::FuzzyHit)));
    }
    for (; block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QString name = format.toImageFormat().name();
            if (placed_.contains(name)) continue;
            const QUrl url(name);
            document_->addResource(QTextDocument::ImageResource, url, picture(url));
            placed_.insert(name);
        }
        if (block == last) break;
    }
}

void RichCanvasTextView::followWindow() {
    QObject::disconnect(beforeFrame_);
    if (!textItem_ || !textItem_->window()) return;
    // On the window's own thread, before the frame's lines are handed to the render thread.
    beforeFrame_ = connect(textItem_->window(), &QQuickWindow::afterAnimating, this,
                           &RichCanvasTextView::placeVisiblePictures, Qt::DirectConnection);
}

QVariant RichCanvasTextView::picture(const QUrl& name) {
    const QString key = name.toString();
    auto found = pictures_.constFind(key);
    if (found != pictures_.constEnd()) return *found;
    const std::optional<CanvasToken> token = InlineTokenImageProvider::tokenOfName(key);
    if (!token) return {};
    const QImage image = InlineTokenImageProvider::render(*token, devicePixelRatio_);
    pictures_.insert(key, image);
    return image;
}

void RichCanvasTextView::adoptPastedTokens(std::vector<CanvasSegment>& segments) {
    if (!onPasteFileToken) return;
    std::map<std::string, std::optional<Attachment>> adopted; // by the pasted attachment id
    for (CanvasSegment& segment : segments) {
        auto* token = std::get_if<CanvasToken>(&segment.value);
        const auto* file = token ? std::get_if<CanvasToken::File>(&token->value) : nullptr;
        if (!file) continue;
        auto found = adopted.find(file->attachmentId);
        if (found == adopted.end()) found = adopted.emplace(file->attachmentId, onPasteFileToken(*file)).first;
        if (const std::optional<Attachment>& own = found->second) *token = CanvasToken::file(own->id, own->fileName);
    }
}

std::optional<CanvasToken> RichCanvasTextView::tokenAt(int utf16Location) const {
    if (!document_ || utf16Location < 0 || utf16Location >= textLength()) return std::nullopt;
    if (document_->characterAt(utf16Location) != QChar{tokenChar}) return std::nullopt;
    const QTextBlock block = document_->findBlock(utf16Location);
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(utf16Location)) return InlineTokenAttachment::tokenOf(fragment.charFormat());
    }
    return std::nullopt;
}

void RichCanvasTextView::insertFileTokensAtCaret(const QList<InlineFileInsertion>& files) {
    std::vector<CanvasToken> tokens;
    tokens.reserve(static_cast<std::size_t>(files.size()));
    for (const InlineFileInsertion& file : files)
        tokens.push_back(CanvasToken::file(file.attachmentId.toStdString(), file.fileName.toStdString()));
    insertTokens(tokens);
}

void RichCanvasTextView::insertTokenAtCaret(const CanvasToken& token) { insertTokens({token}); }

void RichCanvasTextView::insertTokens(const std::vector<CanvasToken>& tokens) {
    if (!document_ || tokens.empty()) return;
    int caret = 0;
    {
        OwnEdit own(ownEdits_);
        const QTextCharFormat text = CanvasTextAttributes::text();
        QTextCursor cursor(document_);
        cursor.beginEditBlock();
        if (focused_) {
            cursor.setPosition(selectionStart());
            cursor.setPosition(selectionEnd(), QTextCursor::KeepAnchor);
        } else {
            cursor.movePosition(QTextCursor::End);
            if (textLength() > 0 && document_->characterAt(textLength() - 1) != QChar::ParagraphSeparator)
                cursor.insertText(QStringLiteral("\n"), text);
        }
        cursor.removeSelectedText();
        const QString object(QChar{tokenChar});
        for (const CanvasToken& token : tokens) {
            cursor.insertText(object, tokenFormat(token));
            cursor.insertText(QStringLiteral(" "), text);
        }
        cursor.endEditBlock();
        caret = cursor.position();
    }
    // A token put in is an undo step of its own: undoing the typing after it leaves it (and its file).
    endUndoStep();
    setCaret(caret);
    rehighlightPreservingSelection();
    emitMarkdownChange();
    lightHaptic();
}

void RichCanvasTextView::endUndoStep() {
    if (document_) document_->setModified(false);
}

bool RichCanvasTextView::removeTokenAt(int utf16Location, const std::optional<CanvasToken>& expected) {
    if (!document_ || utf16Location < 0 || utf16Location >= textLength()) return false;
    if (document_->characterAt(utf16Location) != QChar{tokenChar}) return false;
    if (expected && tokenAt(utf16Location) != expected) return false;
    {
        OwnEdit own(ownEdits_);
        QTextCursor cursor(document_);
        cursor.setPosition(utf16Location);
        cursor.setPosition(utf16Location + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    rehighlightPreservingSelection();
    emitMarkdownChange();
    return true;
}

void RichCanvasTextView::replaceRangeWithPlain(const QString& text, int start, int length) {
    if (!document_) return;
    const int from = std::clamp(start, 0, textLength());
    const int to = std::clamp(start + std::max(length, 0), from, textLength());
    int caret = 0;
    {
        OwnEdit own(ownEdits_);
        QTextCursor cursor(document_);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.insertText(text, CanvasTextAttributes::text());
        caret = cursor.position();
    }
    setCaret(caret);
    rehighlightPreservingSelection();
    emitMarkdownChange();
    emit textViewDidChange();
}

void RichCanvasTextView::autoFormat() {
    if (!document_) return;
    const QString markdown = serializeMarkdown();
    const QString formatted = fromStd(QuilletCanvasFormatter::autoFormatMarkdown(markdown.toStdString()));
    if (formatted == markdown) return;
    lastEmittedMarkdown_ = formatted;
    replaceAll(formatted, true);
    setCaret(textLength());
    emitMarkdownChange();
    lightHaptic();
}

void RichCanvasTextView::rehighlightPreservingSelection() {
    if (!document_ || !highlighter_) return;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
        if (block.layout() && !block.layout()->preeditAreaText().isEmpty()) return;
    // Display formats follow every change by themselves; what is left is the selection, which
    // must stay inside a text that may have become shorter.
    const int length = textLength();
    const int start = std::min(selectionStart(), length);
    const int end = std::min(selectionEnd(), length);
    if (start != selectionStart() || end != selectionEnd()) setSelection(start, end);
}

// --- The update cycle ----------------------------------------------------------------------------

void RichCanvasTextView::update(const QString& markdownText, const std::optional<CanvasEditorAction>& pendingAction) {
    markdownText_ = markdownText;
    pendingAction_ = pendingAction;
    if (pendingAction) {
        const CanvasEditorAction action = *pendingAction;
        QMetaObject::invokeMethod(
            this,
            [this, action] {
                perform(action);
                if (pendingAction_ == action) pendingAction_.reset();
                emit pendingActionPerformed();
            },
            Qt::QueuedConnection);
        return;
    }
    if (isUpdatingFromEditor_) return;
    if (lastEmittedMarkdown_ == markdownText) return;
    // A text from outside (another device's version of the item): the caret and selection stay
    // with the text they stood in, not at their offsets, so typing goes on where it was.
    const QString before = document_ ? document_->toRawText() : QString();
    const int anchor = selection_.isNull() ? 0 : selection_.anchor();
    const int position = selection_.isNull() ? 0 : selection_.position();
    loadMarkdown(markdownText);
    if (!document_) return;
    const QString after = document_->toRawText();
    const CaretMapping::Change change = CaretMapping::change(before, after);
    selection_.setPosition(CaretMapping::map(change, after, anchor));
    selection_.setPosition(CaretMapping::map(change, after, position), QTextCursor::KeepAnchor);
    emit selectionRequested(selection_.anchor(), selection_.position());
}

bool RichCanvasTextView::removePersonTokenAt(int utf16Location, const QString& personId) {
    const std::optional<CanvasToken> token = tokenAt(utf16Location);
    const auto* person = token ? std::get_if<CanvasToken::Person>(&token->value) : nullptr;
    if (!person || person->personId != personId.toStdString()) return false;
    return removeTokenAt(utf16Location, token);
}

void RichCanvasTextView::perform(const CanvasEditorAction& action) {
    std::visit(
        [this](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, CanvasEditorAction::InsertFileTokens>) {
                insertFileTokensAtCaret(a.files);
            } else if constexpr (std::is_same_v<A, CanvasEditorAction::InsertLocationToken>) {
                insertTokenAtCaret(CanvasToken::location(a.label.toStdString(), a.target.toStdString()));
            } else if constexpr (std::is_same_v<A, CanvasEditorAction::InsertPersonToken>) {
                insertTokenAtCaret(CanvasToken::person(a.personId.toStdString(), a.name.toStdString()));
            } else if constexpr (std::is_same_v<A, CanvasEditorAction::RemoveTokenAt>) {
                if (a.personId.isEmpty()) removeTokenAt(a.utf16Location);
                else removePersonTokenAt(a.utf16Location, a.personId);
            } else if constexpr (std::is_same_v<A, CanvasEditorAction::AutoFormat>) {
                autoFormat();
            } else {
                emit focusRequested();
            }
        },
        action.value);
}

void RichCanvasTextView::setMarkdownText(const QString& markdown) {
    if (markdownText_ == markdown) return;
    markdownText_ = markdown;
    emit markdownTextChanged();
    scheduleUpdatePass();
}

void RichCanvasTextView::setPendingAction(const std::optional<CanvasEditorAction>& action) {
    if (pendingAction_ == action) return;
    pendingAction_ = action;
    emit pendingActionChanged();
    if (action) scheduleUpdatePass();
}

QVariant RichCanvasTextView::pendingActionValue() const {
    return pendingAction_ ? QVariant::fromValue(*pendingAction_) : QVariant();
}

void RichCanvasTextView::setPendingActionValue(const QVariant& action) {
    if (action.canConvert<CanvasEditorAction>() && action.metaType() == QMetaType::fromType<CanvasEditorAction>())
        setPendingAction(action.value<CanvasEditorAction>());
    else
        setPendingAction(std::nullopt);
}

void RichCanvasTextView::scheduleUpdatePass() {
    if (updatePassScheduled_) return;
    updatePassScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            updatePassScheduled_ = false;
            update(markdownText_, pendingAction_);
        },
        Qt::QueuedConnection);
}

// --- The user's edits ----------------------------------------------------------------------------

void RichCanvasTextView::onContentsChange(int, int removed, int added) {
    picturesDue_ = true;
    if (ownEdits_ == 0 && (removed > 0 || added > 0)) userEdited_ = true;
}

void RichCanvasTextView::onContentsChanged() {
    if (!userEdited_ || ownEdits_ > 0) return;
    userEdited_ = false;
    rehighlightPreservingSelection();
    // A change of formats alone (the text field's own) leaves the body as it was.
    const QString markdown = serializeMarkdown();
    if (markdown == lastEmittedMarkdown_) return;
    publish(markdown);
    emit textViewDidChange();
}

// --- State ---------------------------------------------------------------------------------------

void RichCanvasTextView::setBodyEmpty(bool empty) {
    if (bodyEmpty_ == empty) return;
    bodyEmpty_ = empty;
    emit bodyEmptyChanged();
}

void RichCanvasTextView::setFocused(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    emit focusedChanged();
}

void RichCanvasTextView::setSelection(int start, int end) {
    if (!document_) return;
    const int length = textLength();
    const int anchor = std::clamp(std::min(start, end), 0, length);
    const int position = std::clamp(std::max(start, end), 0, length);
    if (selection_.anchor() == anchor && selection_.position() == position) return;
    selection_.setPosition(anchor);
    selection_.setPosition(position, QTextCursor::KeepAnchor);
    emit selectionRequested(anchor, position);
}

int RichCanvasTextView::selectionStart() const { return selection_.isNull() ? 0 : selection_.selectionStart(); }

int RichCanvasTextView::selectionEnd() const { return selection_.isNull() ? 0 : selection_.selectionEnd(); }

void RichCanvasTextView::setCaret(int position) {
    // Always told to the item: its own cursor was moved by the edit, not by us.
    const int at = std::clamp(position, 0, textLength());
    selection_.setPosition(at);
    emit selectionRequested(at, at);
}

void RichCanvasTextView::setDevicePixelRatio(qreal ratio) {
    if (ratio <= 0 || qFuzzyCompare(devicePixelRatio_, ratio)) return;
    devicePixelRatio_ = ratio;
    emit devicePixelRatioChanged();
    // Same names, sharper pictures.
    pictures_.clear();
    // Placed again, sharper, as they come near the view.
    placed_.clear();
    picturesDue_ = true;
    if (!document_) return;
    document_->markContentsDirty(0, document_->characterCount());
}

void RichCanvasTextView::setStore(AppStore* store) {
    if (store_ == store) return;
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    haptics_ = store ? store->services().haptics : nullptr;
    if (store_) {
        connect(store_, &AppStore::goalsChanged, this, &RichCanvasTextView::followStore);
        connect(store_, &AppStore::peopleChanged, this, &RichCanvasTextView::followStore);
    }
    followStore();
    emit storeChanged();
}

// --- The popup's lists ---------------------------------------------------------------------------

void RichCanvasTextView::followStore() {
    if (goalsFollowStore_) assignGoals(store_ ? store_->goals() : std::vector<Goal>{});
    if (peopleFollowStore_) assignPeople(store_ ? store_->people() : std::vector<Person>{});
}

void RichCanvasTextView::assignGoals(std::vector<Goal> goals) {
    if (goals == goals_) return;
    goals_ = std::move(goals);
    emit goalsChanged();
}

void RichCanvasTextView::assignPeople(std::vector<Person> people) {
    if (people == people_) return;
    people_ = std::move(people);
    emit peopleChanged();
}

void RichCanvasTextView::setGoals(std::vector<Goal> goals) {
    goalsFollowStore_ = false;
    assignGoals(std::move(goals));
}

void RichCanvasTextView::setPeople(std::vector<Person> people) {
    peopleFollowStore_ = false;
    assignPeople(std::move(people));
}

void RichCanvasTextView::setAppleContacts(QList<AppleContactCandidate> contacts) {
    if (contacts == appleContacts_) return;
    appleContacts_ = std::move(contacts);
    emit appleContactsChanged();
}

QVariant RichCanvasTextView::goalsValue() const { return toVariantList(goals_); }

QVariant RichCanvasTextView::peopleValue() const { return toVariantList(people_); }

QVariant RichCanvasTextView::appleContactsValue() const {
    QVariantList out;
    out.reserve(appleContacts_.size());
    for (const AppleContactCandidate& contact : appleContacts_) out << QVariant::fromValue(contact);
    return out;
}

namespace {
bool followsStore(const QVariant& list) { return !list.isValid() || list.isNull(); }
} // namespace

void RichCanvasTextView::setGoalsValue(const QVariant& goals) {
    if (followsStore(goals)) {
        goalsFollowStore_ = true;
        followStore();
    } else {
        setGoals(CanvasEditorLists::goals(goals));
    }
}

void RichCanvasTextView::setPeopleValue(const QVariant& people) {
    if (followsStore(people)) {
        peopleFollowStore_ = true;
        followStore();
    } else {
        setPeople(CanvasEditorLists::people(people));
    }
}

void RichCanvasTextView::setAppleContactsValue(const QVariant& contacts) {
    setAppleContacts(CanvasEditorLists::contacts(contacts));
}

void RichCanvasTextView::setHaptics(std::shared_ptr<Haptics> haptics) { haptics_ = std::move(haptics); }

void RichCanvasTextView::lightHaptic() {
    if (haptics_) haptics_->impact(HapticStyle::light);
}

} // namespace quillet::app
