#pragma once

#include "editor/body/canvas_slash_entry.h"
#include "editor/body/canvas_slash_entry_model.h"
#include "editor/body/rich_canvas_text_view.h"
#include "platform/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <quillet/canvas_token.h>
#include <quillet/slash_query_match.h>
#include <vector>

class QKeyEvent;
class QInputMethodEvent;
class QTextDocument;

namespace quillet::app {

class Clipboard;
class Haptics;

// What the canvas body does under the keyboard and the pointer, beside the text field's own
// editing: the typing rules (Return applies the popup's highlighted row, a typed file name becomes
// its file and token, Return continues or ends a list), paste of pictures, places and token
// markup, copy and cut as markup, taps on tokens, checkboxes and links (Ctrl+Return ticks the
// caret's checklist line as a tap on its mark does), long press and right click, the slash and
// mention popup with the keys that move its highlight, and the accessory bar's format keys.
//
// It watches the body's TextEdit through an event filter and leaves caret and selection to it.
// Its edits go to the editor's document as single undo steps; the editor restyles and publishes
// them like the user's own. Effects leave through the editor's signals and hooks. Services
// (clipboard, clock, haptics, scheduler) are the editor's store's.
class CanvasInputController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillet::app::RichCanvasTextView* editor READ editor WRITE setEditor NOTIFY editorChanged)
    // The body's TextEdit: watched for keys, input-method commits and the pointer.
    Q_PROPERTY(QQuickItem* textEdit READ textEdit WRITE setTextEdit NOTIFY textEditChanged)
    // The item the popup is placed in.
    Q_PROPERTY(QQuickItem* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(quillet::app::CanvasSlashEntryModel* slashEntries READ slashEntries CONSTANT)
    Q_PROPERTY(bool popupVisible READ popupVisible NOTIFY popupVisibleChanged)
    // In the container's coordinates.
    Q_PROPERTY(QRectF popupRect READ popupRect NOTIFY popupRectChanged)

public:
    static constexpr int longPressMs = 420;

    explicit CanvasInputController(QObject* parent = nullptr);
    ~CanvasInputController() override;

    RichCanvasTextView* editor() const { return editor_; }
    void setEditor(RichCanvasTextView* editor);
    QQuickItem* textEdit() const { return textEdit_; }
    void setTextEdit(QQuickItem* item);
    QQuickItem* container() const { return container_; }
    void setContainer(QQuickItem* item);
    CanvasSlashEntryModel* slashEntries() { return &entries_; }
    bool popupVisible() const { return popupVisible_; }
    QRectF popupRect() const { return popupRect_; }
    const std::optional<SlashQueryMatch>& activeSlashMatch() const { return activeSlashMatch_; }
    const std::vector<CanvasSlashEntry>& currentSlashEntries() const { return entries_.entries(); }

    // --- Typing ------------------------------------------------------------------------------

    // The typed change of [start, start + length) to `replacement`: true when the text field is
    // to apply it itself, false when it was handled here.
    bool shouldChangeText(int start, int length, const QString& replacement);

    // --- Clipboard ---------------------------------------------------------------------------

    // A picture alone becomes a pasted JPEG (else PNG) file, a map location a pasted location,
    // anything else text with its token markup turned into tokens.
    Q_INVOKABLE void paste();
    // The selection as markup, every token as its markup.
    Q_INVOKABLE void copy();
    Q_INVOKABLE void cut();
    Q_INVOKABLE void selectAll();
    QString markupOf(int start, int end) const;

    // --- Pointer (TextEdit coordinates) ------------------------------------------------------

    // A tap: a person, place or file token near the point, else a checkbox mark, else a link.
    Q_INVOKABLE void handleTap(QPointF point);
    // A long press: the person token at the point; false when there is none.
    Q_INVOKABLE bool handleLongPress(QPointF point);

    // --- Slash and mention popup -------------------------------------------------------------

    Q_INVOKABLE void refreshSlashPopup();
    Q_INVOKABLE void hideSlashPopup();
    Q_INVOKABLE void positionSlashPopup();
    // A click on a row.
    Q_INVOKABLE void applySlashRow(int row);
    void applySlashSelection(const CanvasSlashEntry& entry);

    // --- Accessory bar -----------------------------------------------------------------------

    // One key of the bar: slash, attach, kontak, lokasi, check, bullet, h2, bold, italic, code, rapi.
    Q_INVOKABLE void applyFormatButton(const QString& key);
    void toggleLinePrefix(const QString& prefix);
    // Ctrl+Return: ticks or unticks the checklist line under the caret.
    Q_INVOKABLE void toggleCheckbox();
    void wrapSelection(const QString& prefix, const QString& suffix);
    // The dismiss key: the popup closes and the body gives up the focus.
    Q_INVOKABLE void dismissKeyboard();

signals:
    void editorChanged();
    void textEditChanged();
    void containerChanged();
    void popupVisibleChanged();
    void popupRectChanged();
    // A right click away from a person token; TextEdit coordinates.
    void contextMenuRequested(QPointF point);
    // The body is to give up the keyboard focus.
    void keyboardDismissRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // A caret or selection move of the text field.
    void refreshIfMoved();

private:
    struct Range {
        int start = 0;
        int end = 0;
    };
    enum class KeyAction { none, newline, space, paste, copy, cut, bold, italic, tick, escape, move, apply };

    QTextDocument* document() const;
    int textLength() const;
    Range selection() const;
    void select(int start, int end);
    Clipboard* clipboard() const;
    Haptics* haptics() const;
    Scheduler* scheduler() const;
    void impact(bool medium);

    bool inlineFileRule(int start, const QString& replacement);
    bool smartReturnRule(int start);
    void insertToken(int start, int length, const CanvasToken& token);
    void insertMarkup(int start, int end, const QString& markup);
    void replacePlain(int start, int length, const QString& text);
    void setPopupVisible(bool visible);

    KeyAction keyAction(const QKeyEvent* event) const;
    bool keyPress(QKeyEvent* event);
    bool inputMethod(QInputMethodEvent* event);
    bool mouseEvent(QEvent* event);
    void cancelLongPress();

    int positionAt(QPointF point) const;
    // The text position closest to the point, on the line under it (the first or last line for
    // points above or below the text).
    int closestPosition(QPointF point) const;
    QRectF positionToRectangle(int position) const;
    QRectF characterRect(int position) const;
    std::vector<int> candidates(QPointF point) const;

    QPointer<RichCanvasTextView> editor_;
    QPointer<QQuickItem> textEdit_;
    QPointer<QQuickItem> container_;
    QPointer<QQuickItem> scroller_;
    CanvasSlashEntryModel entries_;
    QHash<QString, QString> phoneDisplay_;
    std::optional<SlashQueryMatch> activeSlashMatch_;
    bool popupVisible_ = false;
    QRectF popupRect_;
    int editing_ = 0;
    struct RefreshKey {
        int revision = -1;
        int start = -1;
        int end = -1;
        bool operator==(const RefreshKey&) const = default;
    } lastRefresh_;

    // The last press of Return chose from the list.
    bool returnChose_ = false;
    bool pressActive_ = false;
    bool longPressDone_ = false;
    QPointF pressPoint_;
    Scheduler::TimerId longPressTimer_ = 0;
};

} // namespace quillet::app
